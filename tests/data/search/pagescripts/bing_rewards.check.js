// The widgets go while any sign-in control is on the page, and only then.
var widgets = ['id_rh_w', 'widget', 'kumo', 'medal', 'points'];
expectGone(widgets);
expectKept(['kumo-only', 'results']);

byId('id_s').remove();
await settle();
byId('rewards').innerHTML = window.rewardsMarkup;
await settle();
expectKept(widgets);

var signIns = [
    '<a class="sign-in" id="id_s" href="#">Sign in</a>',
    '<span class="sign-in" id="id_a">Account</span>',
    '<a class="sign-in" href="https://login.live.com/login.srf?wa=wsignin1.0">Sign in</a>',
    '<a class="sign-in" href="https://login.microsoftonline.com/common/oauth2">Work account</a>',
];
for (var i = 0; i < signIns.length; ++i) {
    add(signIns[i], byId('header'));
    await settle();
    widgets.forEach(function (id) {
        expect(!byId(id), '#' + id + ' should go once ' + signIns[i] + ' is on the page');
    });
    $('.sign-in').remove();
    byId('rewards').innerHTML = window.rewardsMarkup;
    await settle();
}
expectKept(widgets);
