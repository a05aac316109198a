# Host names of the cloud are settings of the build; the defaults live under the reserved test domain
# ".example" and can be overridden at start-up from a network settings file (--network FILE).
set(VELA_ACCOUNT_PORTAL_HOST "account.vela.example" CACHE STRING "Account portal host")
set(VELA_DEVCENTER_HOST "devcenter.vela.example" CACHE STRING "Developer centre host")
set(VELA_ANONYMOUS_INFO_HOST "info.vela.example" CACHE STRING "Anonymous service info host")
set(VELA_VERSION_TABLE_HOST "versions.vela.example" CACHE STRING "Version table host")
set(VELA_DOWNLOAD_HOST "download.vela.example" CACHE STRING "Download host")
set(VELA_API_DOMAIN_SUFFIX "-api.vela.example" CACHE STRING "API domain suffix")
set(VELA_LOCALIZATION_DOMAIN "cls.vela.example" CACHE STRING "Localization service domain")

add_library(vela_build_settings INTERFACE)
target_compile_definitions(vela_build_settings INTERFACE
  VELA_ACCOUNT_PORTAL_HOST="${VELA_ACCOUNT_PORTAL_HOST}"
  VELA_DEVCENTER_HOST="${VELA_DEVCENTER_HOST}"
  VELA_ANONYMOUS_INFO_HOST="${VELA_ANONYMOUS_INFO_HOST}"
  VELA_VERSION_TABLE_HOST="${VELA_VERSION_TABLE_HOST}"
  VELA_DOWNLOAD_HOST="${VELA_DOWNLOAD_HOST}"
  VELA_API_DOMAIN_SUFFIX="${VELA_API_DOMAIN_SUFFIX}"
  VELA_LOCALIZATION_DOMAIN="${VELA_LOCALIZATION_DOMAIN}")
