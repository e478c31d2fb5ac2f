// Pauses the audio and video of a page that is about to be frozen, in the
// document and in the frames it can reach; frames of another origin refuse
// access and are skipped.
(function () {
    document.querySelectorAll('video, audio').forEach(function (media) {
        media.pause();
    });
    document.querySelectorAll('iframe').forEach(function (frame) {
        try {
            frame.contentDocument.querySelectorAll('video, audio').forEach(function (media) {
                media.pause();
            });
        } catch (error) {
            // Another origin, or no document yet: nothing to reach.
        }
    });
})();
