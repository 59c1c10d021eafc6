# Compiles the framework's VST3 wrapper from a patched copy in the build folder instead of Debian's
# file: the patches, applied in this order, say why (juce-vst3-private-data.patch: damaged host
# chunks; juce-vst3-discrete-steps.patch: switches and choices hold their steps). Included after
# find_package(JUCE), for every platform. The copy is rewritten only when its text changes, so a
# configure does not make the wrapper compile again.

set(zeqgrit_juce_patches
    "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-data.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-discrete-steps.patch")
set(zeqgrit_juce_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(zeqgrit_juce_copy "${CMAKE_BINARY_DIR}/juce-patched")
set(zeqgrit_juce_stage "${CMAKE_BINARY_DIR}/juce-patched-stage")

find_program(ZEQGRIT_PATCH_PROGRAM patch)
if(NOT ZEQGRIT_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework's VST3 wrapper is patched at configure time and 'patch' is "
                        "missing: install it (scripts/deps.sh does).")
endif()

file(REMOVE_RECURSE "${zeqgrit_juce_stage}")
file(MAKE_DIRECTORY "${zeqgrit_juce_stage}/juce_audio_plugin_client/VST3")
file(COPY_FILE "${zeqgrit_juce_client}/VST3/juce_VST3_Wrapper.cpp"
               "${zeqgrit_juce_stage}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")

# No fuzz: the lines around each change must stand exactly as they did, or the change is looked at
# again rather than patched over.
foreach(zeqgrit_juce_patch IN LISTS zeqgrit_juce_patches)
    execute_process(
        COMMAND "${ZEQGRIT_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch -p1
                -i "${zeqgrit_juce_patch}"
        WORKING_DIRECTORY "${zeqgrit_juce_stage}"
        RESULT_VARIABLE zeqgrit_patch_result
        OUTPUT_VARIABLE zeqgrit_patch_output
        ERROR_VARIABLE zeqgrit_patch_output)

    if(NOT zeqgrit_patch_result EQUAL 0)
        get_filename_component(zeqgrit_patch_name "${zeqgrit_juce_patch}" NAME)
        message(FATAL_ERROR "cmake/${zeqgrit_patch_name} no longer applies to "
                            "${zeqgrit_juce_client}/VST3/juce_VST3_Wrapper.cpp: Debian's JUCE has changed. "
                            "Check whether the framework now does what the patch does (then drop "
                            "the patch) or remake the patch against the new file.\n${zeqgrit_patch_output}")
    endif()
endforeach()

# The wrapper includes its neighbours by relative path ("../utility/..."), so they come along.
file(MAKE_DIRECTORY "${zeqgrit_juce_copy}/juce_audio_plugin_client/VST3")
file(COPY "${zeqgrit_juce_client}/utility" DESTINATION "${zeqgrit_juce_copy}/juce_audio_plugin_client")
file(COPY_FILE "${zeqgrit_juce_stage}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
               "${zeqgrit_juce_copy}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp" ONLY_IF_DIFFERENT)
file(COPY_FILE "${zeqgrit_juce_client}/juce_audio_plugin_client_VST3.cpp"
               "${zeqgrit_juce_copy}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE "${zeqgrit_juce_stage}")

# The framework's VST3 wrapper target lists the module's translation units; the VST3 one is swapped
# for the copy, which includes the patched wrapper beside it.
get_target_property(zeqgrit_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(zeqgrit_wrapper_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
list(FIND zeqgrit_wrapper_sources "${zeqgrit_wrapper_unit}" zeqgrit_wrapper_index)

if(zeqgrit_wrapper_index EQUAL -1)
    message(FATAL_ERROR "The framework's juce_audio_plugin_client_VST3 target no longer compiles "
                        "${zeqgrit_wrapper_unit}: the VST3 wrapper patch cannot be hooked in. "
                        "Its sources: ${zeqgrit_wrapper_sources}")
endif()

list(REMOVE_AT zeqgrit_wrapper_sources ${zeqgrit_wrapper_index})
list(INSERT zeqgrit_wrapper_sources ${zeqgrit_wrapper_index}
     "${zeqgrit_juce_copy}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${zeqgrit_wrapper_sources}")

# A new framework file or a changed patch configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${zeqgrit_juce_patches} "${zeqgrit_juce_client}/VST3/juce_VST3_Wrapper.cpp")
