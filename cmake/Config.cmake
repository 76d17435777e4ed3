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
# The product as Windows shows it: the version resource, the signature's
# description, the uninstall entry. The company and its address are the
# operator's (scripts/bundle.sh --company, --url); no address: none shown.
set(VARNEL_PRODUCT_NAME "Quorrin")
set(VARNEL_FILE_DESCRIPTION "Quorrin launcher")
set(VARNEL_COMPANY_NAME "Calvorn" CACHE STRING "the operator's name: the exe's company and the uninstall entry's publisher")
set(VARNEL_OPERATOR_URL "" CACHE STRING "the operator's web address, shown in the uninstall entry (empty: none)")
