// Microsoft Bing results: the reward widgets mean nothing to a visitor who
// is not signed in, so they go whenever a sign-in control is on the page.
(function () {
    function hideRewardsIfNotSignedIn() {
        var signIn = document.querySelector(
            '#id_s, #id_a, a[href*="login.live"], a[href*="login.microsoftonline"]');
        if (!signIn)
            return;
        document.querySelectorAll(
            '#id_rh_w, [data-rewards-widget], .serp.kumo_rewards, .medal, .points-container'
        ).forEach(function (element) {
            element.remove();
        });
    }

    hideRewardsIfNotSignedIn();
    new MutationObserver(function () {
        hideRewardsIfNotSignedIn();
    }).observe(document.body, { childList: true, subtree: true });
})();
