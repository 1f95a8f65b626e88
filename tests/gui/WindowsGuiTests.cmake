# The GUI tests on Windows (in the cross build, under Wine), on Qt's offscreen platform, which the
# static Qt links into each test. Each test process has a registry of its own (GuiHarness.cpp);
# the archivers are the stand-ins. Under Wine, Qt takes its fonts from Debian's DejaVu folder
# (the harness hands it on, on Windows it takes the system's fonts folder); screenshots go to
# screens/ in the build tree.
set(gui_env VELDRIN_SCREENS=${CMAKE_BINARY_DIR}/screens)
if(CMAKE_CROSSCOMPILING)
  list(APPEND gui_env VELDRIN_FONT_DIR=Z:/usr/share/fonts/truetype/dejavu)
endif()
foreach(test MainFormTest InnerPackageTest OuterPackageTest OptionFormTest AboutFormTest Cp437EditorTest ChecksTest VerifyFormTest)
  string(TOLOWER "gui_${test}" name)
  veldrin_add_test(${name} SOURCES ${test}.cpp LIBS gui_harness ENV ${gui_env})
  qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  add_dependencies(${name} veldrin_resources rar ace)
endforeach()

# The folder menu entry: the shell verb of folders.
veldrin_add_test(gui_foldermenutest SOURCES FolderMenuWindowsTest.cpp LIBS gui_harness
  ENV ${gui_env})
qt_import_plugins(gui_foldermenutest INCLUDE Qt6::QOffscreenIntegrationPlugin)

# The outer build's zips go to the Linux readers as the zip tests' do (tests/wine).
if(CMAKE_CROSSCOMPILING)
  set_property(TEST gui_outerpackagetest APPEND PROPERTY ENVIRONMENT
               "VELDRIN_OUTSIDE_READERS=Z:${VELDRIN_OUTSIDE_READERS}")
  set_property(TEST gui_outerpackagetest APPEND PROPERTY FIXTURES_REQUIRED outside_readers)
  add_dependencies(gui_outerpackagetest console_arj)
endif()
