// Hidden by style alone: nothing is removed.
expectHidden(['toggle', 'mode-switch', 'chat-button', 'duck-ai', 'assist', 'ia-chat']);
expectShown(['images', 'other-toggle']);
expect(count('style:not([id])') === 2, 'each run adds its style');
add('<a id="late-chat" href="https://duck.ai/">Chat</a>');
expectHidden(['late-chat']);
