// Produces the expected element hiding for every distinct page of
// tests/data/adblock/requests.tsv by asking Ghostery's engine, with the
// EasyList snapshot, for the page-specific rules of each page (no generic
// base rules, no scriptlets, no procedural rules). Run once after
// `npm install` in this folder:
//   node make-expected-hide.mjs
// It writes tests/data/adblock/expected-hide.txt: one line per page, in
// order of first appearance: the page address, a tab, the selectors as a
// JSON array sorted by byte value without duplicates, a tab, and 1 or 0 for
// whether generic rules apply to the page.
import fs from 'fs';
import path from 'path';
import { fileURLToPath } from 'url';
import { FiltersEngine, Request } from '@ghostery/adblocker';

const here = path.dirname(fileURLToPath(import.meta.url));
const dataDir = path.resolve(here, '../../tests/data/adblock');
const listText = fs.readFileSync(path.join(dataDir, 'easylist.txt'), 'utf8');
const lines = fs.readFileSync(path.join(dataDir, 'requests.tsv'), 'utf8').split('\n');

const pages = [];
const seen = new Set();
for (const line of lines.slice(1)) {
  if (line === '') continue;
  const sourceUrl = line.split('\t')[1] ?? '';
  if (sourceUrl === '' || seen.has(sourceUrl)) continue;
  seen.add(sourceUrl);
  pages.push(sourceUrl);
}

const engine = FiltersEngine.parse(listText, { loadCosmeticFilters: true, loadNetworkFilters: true });

function byteOrder(a, b) {
  const x = Buffer.from(a, 'utf8');
  const y = Buffer.from(b, 'utf8');
  return Buffer.compare(x, y);
}

const out = [];
for (const url of pages) {
  const { hostname, domain } = Request.fromRawDetails({ url });
  const { matches, allowGenericHides } = engine.matchCosmeticFilters({
    url,
    hostname: hostname ?? '',
    domain: domain ?? '',
    getRulesFromDOM: false,
    getRulesFromHostname: true,
    getInjectionRules: false,
    getExtendedRules: false,
  });
  const selectors = new Set();
  for (const { filter, exception } of matches) {
    if (filter === undefined || exception !== undefined) continue;
    if (filter.isScriptInject() || filter.isExtended() || filter.isHtmlFiltering?.()) continue;
    // Generic rules come with the page's classes and ids, not here.
    if (filter.isGenericHide()) continue;
    selectors.add(filter.getSelector());
  }
  const sorted = [...selectors].sort(byteOrder);
  out.push(`${url}\t${JSON.stringify(sorted)}\t${allowGenericHides ? 1 : 0}`);
}
fs.writeFileSync(path.join(dataDir, 'expected-hide.txt'), out.join('\n') + '\n');
console.log(`${pages.length} pages`);
