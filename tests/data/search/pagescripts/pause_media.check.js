// The document's media, then those of the frames it can reach; a frame of
// another origin is skipped and one nested in a frame is not searched.
expect(JSON.stringify(window.pauses) === JSON.stringify(['video', 'audio', 'frame-video']),
       'paused: ' + JSON.stringify(window.pauses));
