# The layers of src/, lowest first. A folder may include from the folders
# on its line.
set(below_adblock "")
set(below_core "")
set(below_blocker core adblock records)
set(below_search core)
set(below_records core)
set(below_panels core records)
set(below_downloads core)
set(below_settings core search records)
set(below_browser core blocker search records panels downloads settings)
set(below_app core adblock blocker search records panels downloads settings browser)
