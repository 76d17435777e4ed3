# Built-in addresses. Each can be overridden at run time by the environment
# variable of the same name (tests, the demo and staging servers use that).
set(VARNEL_PRIMARY_ROOT "http://dl.varnel-game.com/" CACHE STRING "primary package server root, ends with /")
set(VARNEL_FALLBACK_ROOT "http://dl2.varnel-game.com/" CACHE STRING "fallback package server root, ends with /")
set(VARNEL_LOGIN_URL "http://www.varnel-game.com/gamelogin_s.html" CACHE STRING "login page address")
