# The layers of src/, lowest first. A folder may include from the folders
# on its line.
set(below_adblock "")
set(below_core "")
set(below_blocker core adblock)
set(below_search core)
set(below_records core)
set(below_panels core records)
set(below_downloads core)
set(below_settings core search)
set(below_profile core records search blocker downloads settings)
set(below_browser core blocker search records panels downloads settings profile)
set(below_app core adblock blocker search records panels downloads settings profile browser)
