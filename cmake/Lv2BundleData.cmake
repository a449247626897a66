# Writes the Turtle files of an LV2 bundle for its built library, the same on
# every machine. The framework's helper describes the plug-in by creating an
# instance, which reads the presets and settings in the builder's home folder,
# so it runs here with an empty one; corvalune-lv2-data then lists the factory
# bank as presets and mends the framework's descriptions.
#
# cmake -DHELPER=juce_lv2_helper -DDATA_TOOL=corvalune-lv2-data -DLIBRARY=Bundle.lv2/libX.so
#       -DPRESETS=presets-folder -DSCRATCH=empty-folder-to-use -P Lv2BundleData.cmake

foreach(variable HELPER DATA_TOOL LIBRARY PRESETS SCRATCH)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "Lv2BundleData: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${SCRATCH}" "${HELPER}" "${LIBRARY}"
    RESULT_VARIABLE status)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Lv2BundleData: the framework's helper failed (${status}) on ${LIBRARY}")
endif()

get_filename_component(bundle "${LIBRARY}" DIRECTORY)
execute_process(COMMAND "${DATA_TOOL}" "${bundle}" "${PRESETS}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Lv2BundleData: corvalune-lv2-data failed (${status})")
endif()
