# The fuzz targets, one line each: name, harness source, what it links.
# Included by fuzz/ (libFuzzer executables, VERIMAST_FUZZ) and by tests/fuzz/
# (the same harnesses replaying the corpus and the kept findings in ctest);
# each defines verimast_fuzz_harness(NAME SOURCE [LIBS ...] [INCLUDES ...] [SOURCES ...]).
verimast_fuzz_harness(framer framer_fuzz.cpp LIBS verimast_datalink_internal)
verimast_fuzz_harness(cgi cgi_fuzz.cpp LIBS verimast_datalink)
# The text take's one-pass float reader against the full "%f" rule.
verimast_fuzz_harness(cgi_float cgi_float_fuzz.cpp LIBS verimast_datalink_internal)
# The bulk framing path against the byte-wise reference.
verimast_fuzz_harness(framing_diff framing_diff_fuzz.cpp LIBS verimast_datalink_internal
                      INCLUDES ${CMAKE_SOURCE_DIR}/tests/datalink)
if(TARGET verimast_crane)
  verimast_fuzz_harness(presets presets_fuzz.cpp LIBS verimast_crane)
endif()
if(TARGET orhost_files)
  # The scene file reader of the host, down to building the scene.
  verimast_fuzz_harness(fbx_reader fbx_reader_fuzz.cpp LIBS orhost_files)
endif()
if(TARGET fbsdk)
  # The host's configuration file reader, which the device's settings go through.
  verimast_fuzz_harness(settings settings_fuzz.cpp LIBS fbsdk)
  # The region solver alone.
  verimast_fuzz_harness(regions regions_fuzz.cpp SOURCES ${CMAKE_SOURCE_DIR}/sdk/src/regions.cpp
                        INCLUDES ${CMAKE_SOURCE_DIR}/sdk/include)
endif()
if(TARGET fbsdk)
  # The importer's choice of records and the take clock's keys of them, without a host scene.
  verimast_fuzz_harness(importer importer_fuzz.cpp LIBS verimast_datalink
                        SOURCES ${CMAKE_SOURCE_DIR}/importer/take_records.cpp
                        INCLUDES ${CMAKE_SOURCE_DIR}/importer)
endif()
if(TARGET verimast_tool_parts)
  # What the tool tells of a take: its gaps, time-code jumps and times.
  verimast_fuzz_harness(take_facts take_facts_fuzz.cpp LIBS verimast_tool_parts)
endif()
if(TARGET verimast_device AND NOT WIN32)
  # A device's settings read and written back through its property table
  # (a private folder of POSIX calls for each input; the reader it drives is
  # the same on Windows).
  verimast_fuzz_harness(device_settings device_settings_fuzz.cpp LIBS verimast_device)
endif()
