// Asks both reference engines about one request, for exploring semantics:
//   node probe.mjs 'filter1\nfilter2' URL SOURCE_URL TYPE
import fs from 'fs';
import { FiltersEngine, Request } from '@ghostery/adblocker';
import { StaticNetFilteringEngine, pslInit } from '@gorhill/ubo-core';
const [filters, url, sourceUrl, type] = process.argv.slice(2);
const text = filters.replace(/\\n/g, '\n');
const ghostery = FiltersEngine.parse(text, { loadCosmeticFilters: false });
const ubo = await StaticNetFilteringEngine.create({ noPSL: true });
pslInit(fs.readFileSync('/usr/share/publicsuffix/public_suffix_list.dat', 'utf8'));
await ubo.useLists([{ name: 'probe', raw: text }]);
const g = ghostery.match(Request.fromRawDetails({ url, sourceUrl, type })).match;
const u = ubo.matchRequest({ originURL: sourceUrl, url, type });
console.log(`ghostery=${g ? 1 : 0} ubo=${u === 1 ? 1 : 0} (ubo raw ${u})`);
