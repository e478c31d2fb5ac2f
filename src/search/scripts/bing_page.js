// Microsoft Bing pages: one header line without the scope bar and without
// the mobile-app advertising. Runs at the top level; style rules alone keep
// later content in line, so there is no observer.
if (!document.getElementById('__qz_hdr_fix')) {
    var s = document.createElement('style');
    s.id = '__qz_hdr_fix';
    s.textContent =
        '.head_cont, #headCont { display: flex !important; width: 100% !important; }\n' +
        '.scope_cont { display: none !important; }\n' +
        '#id_h { margin-left: auto !important; white-space: nowrap !important; }\n' +
        '#id_mob, .id_mob, a[href*="aka.ms/AAbig39"], .mobile { display: none !important; }';
    document.head.appendChild(s);
}
