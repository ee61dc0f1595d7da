# Writes the web page's service worker: web/sw.js with the files it keeps for a visit with no
# network and the SHA-256 of each, and a version made of them all, so that every build with
# other files is a new worker.
#   cmake -DTEMPLATE=web/sw.js -DSITE=site -DOUTPUT=site/sw.js -DFILES=index.html,page.js,... -P
string(REPLACE "," ";" FILES "${FILES}")
set(entries)
set(all)
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} hash)
  # The page is kept as the folder's own address, whatever name it is asked for by.
  set(name ${file})
  if(file STREQUAL "index.html")
    set(name "./")
  endif()
  list(APPEND entries "    '${name}': '${hash}',")
  string(APPEND all ${hash})
endforeach()
list(JOIN entries "\n" RAYS_KEPT_FILES)
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 RAYS_KEPT_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
