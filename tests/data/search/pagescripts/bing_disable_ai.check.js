// A list item goes when a direct child link leads to the chat.
expectGone(['chat-item', 'chat-and-cop']);
expectKept(['nav', 'nested-chat', 'images-item', 'results']);
expectGone(['codex', 'image-create', 'video-create', 'ic', 'vc', 'conv', 'icon-bg', 'icon', 'gs-h',
            'gs-caphead', 'gs-temp', 'gs-card', 'gs-card-ans', 'gs-hero', 'gs-caphead-variant',
            'copilot-search', 'csscop', 'b_bop_cs_sb_place', 'bop', 'composer', 'suggestions',
            'copilot-composer', 'copilot-icon']);
// Scope entries go by their link's text, in any case, whole entry and all.
expectGone(['scope-copilot', 'scope-image-creator', 'scope-video-creator', 'scope-div']);
expectKept(['scope-copilot-search', 'scope-images', 'scope-no-link', 'scope-div-web']);

add('<li id="late-chat"><a href="https://www.bing.com/chat">Chat</a></li><li id="late-images"><a href="/images">Images</a></li>',
    byId('nav'));
await settle();
expectGone(['late-chat']);
expectKept(['late-images']);
