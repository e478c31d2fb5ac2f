// Produces the expected decisions for tests/data/adblock/requests.tsv by
// asking two established filter engines (uBlock Origin's and Ghostery's)
// with the EasyList snapshot. Run once after `npm install` in this folder:
//   node make-expected.mjs
// It writes one "0"/"1" line per request, in input order, for the type
// "other", for the type guessed from the path's extension, and for that
// type with the page's own address counted as a document (a main-frame
// navigation), and refuses to write a file when the two engines disagree on
// one of its requests.
//
// Documents: uBO blocks a main frame only for a filter that names the
// document type; Ghostery's matcher blocks it for any filter that matches
// (its extension decides elsewhere whether to show a blocked page). We
// follow uBO, so Ghostery's answer for a document counts as blocking only
// when its filter names the type.
import fs from 'fs';
import path from 'path';
import { fileURLToPath } from 'url';
import { FiltersEngine, Request } from '@ghostery/adblocker';
import { StaticNetFilteringEngine, pslInit } from '@gorhill/ubo-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const dataDir = path.resolve(here, '../../tests/data/adblock');
const listText = fs.readFileSync(path.join(dataDir, 'easylist.txt'), 'utf8');
const lines = fs.readFileSync(path.join(dataDir, 'requests.tsv'), 'utf8').split('\n');

const requests = [];
for (const line of lines.slice(1)) {
  if (line === '') continue;
  const [url, sourceUrl] = line.split('\t');
  requests.push({ url, sourceUrl: sourceUrl ?? '' });
}

// The same rule the test uses: the extension of the last path segment,
// query and fragment left out.
function guessType(url) {
  let p = url;
  const cut = p.search(/[?#]/);
  if (cut !== -1) p = p.slice(0, cut);
  const scheme = p.indexOf('://');
  if (scheme !== -1) {
    const slash = p.indexOf('/', scheme + 3);
    p = slash === -1 ? '' : p.slice(slash);
  }
  const dot = p.lastIndexOf('.');
  const ext = dot > p.lastIndexOf('/') ? p.slice(dot).toLowerCase() : '';
  if (ext === '.js') return 'script';
  if (['.png', '.jpg', '.gif', '.webp', '.svg'].includes(ext)) return 'image';
  if (ext === '.css') return 'stylesheet';
  return 'other';
}

const ghostery = FiltersEngine.parse(listText, { loadCosmeticFilters: false });
// The public-suffix table bundled with this uBO package fails to load (every
// domain comes back empty, so every request counts as third-party); give it
// Debian's list, the one our engine reads through libpsl.
const ubo = await StaticNetFilteringEngine.create({ noPSL: true });
pslInit(fs.readFileSync('/usr/share/publicsuffix/public_suffix_list.dat', 'utf8'));
await ubo.useLists([{ name: 'easylist', raw: listText }]);

function namesDocument(filter) {
  return /\$(.*,)?(document|doc|all)(,|$)/.test(filter.toString());
}

let failed = false;
for (const mode of ['other', 'guessed', 'document']) {
  const out = [];
  let blocked = 0;
  let disagreements = 0;
  for (const r of requests) {
    let type = mode === 'other' ? 'other' : guessType(r.url);
    if (mode === 'document' && r.url === r.sourceUrl) type = 'main_frame';
    const result = ghostery.match(Request.fromRawDetails({ url: r.url, sourceUrl: r.sourceUrl, type }));
    const g = result.match && (type !== 'main_frame' || namesDocument(result.filter));
    const u = ubo.matchRequest({ originURL: r.sourceUrl, url: r.url, type }) === 1;
    if (g !== u) {
      disagreements++;
      console.error(`${mode}: ghostery=${g} ubo=${u} ${r.url} ${r.sourceUrl}`);
    }
    if (g) blocked++;
    out.push(g ? '1' : '0');
  }
  console.log(`${mode}: ${requests.length} requests, ${blocked} blocked, ${disagreements} disagreements`);
  if (disagreements !== 0) {
    failed = true;
    continue;
  }
  fs.writeFileSync(path.join(dataDir, `expected-${mode}.txt`), out.join('\n') + '\n');
}
process.exit(failed ? 1 : 0);
