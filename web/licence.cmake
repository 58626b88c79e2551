# Writes zlib's licence as the page ships it, headed by the version the page was built with.
file(READ ${LICENCE} text)
file(WRITE ${OUT} "The page's WebAssembly holds zlib, built from Debian's source package zlib ${VERSION}.\n\n${text}")
