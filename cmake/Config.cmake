# Built-in addresses.
set(VARNEL_PRIMARY_ROOT "http://dl.varnel-game.com/" CACHE STRING "primary package server root, ends with /")
set(VARNEL_FALLBACK_ROOT "http://dl2.varnel-game.com/" CACHE STRING "fallback package server root, ends with /")
set(VARNEL_LOGIN_URL "http://www.varnel-game.com/gamelogin_s.html" CACHE STRING "login page address")
# Environment variables of the same names override the addresses only in a
# build that asks for it (the test and demo build): the shipping exe runs
# elevated, and any process of the user could point it at another package.
option(VARNEL_ADDRESS_OVERRIDES "honour VARNEL_PRIMARY_ROOT, VARNEL_FALLBACK_ROOT and VARNEL_LOGIN_URL from the environment" OFF)
# Signed releases: a text file of public keys, one a line ("<key id> <base64
# of the 65-byte uncompressed P-256 point>"), compiled into the exe. Empty:
# no keys, releases unsigned as before. In a build with the address
# overrides the environment variable VARNEL_RELEASE_KEYS, naming such a
# file, replaces them at run time.
set(VARNEL_RELEASE_KEYS "" CACHE FILEPATH "keys file for signed releases (empty: unsigned)")
