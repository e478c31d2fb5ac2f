expectGone(['attrid', 'kno', 'm8', 'luv', 'cards', 'jsname', 'wt', 'gvk', 'feature-1', 'gbl']);
expectKept(['results', 'result', 'feature-2']);
// A heading "AI Overview" takes its block with it, blanks around it or not;
// without a block, its parent goes. The case counts.
expectGone(['hveid-block', 'controller-block', 'section']);
expectKept(['lower-case', 'wrap', 'intro']);
expectHidden(['ai-mode', 'ai-button']);
expectShown(['web', 'other-button']);
expect(count('style:not([id])') === 2, 'each run adds its style');
expect(typeof removeAI === 'undefined', 'the script keeps its names private');

add('<div id="late-block" data-hveid="CA9"><span>AI Overview</span></div><div id="late-m8" class="M8OgIe"></div>',
    byId('results'));
await settle();
expectGone(['late-block', 'late-m8']);
expectKept(['result']);
