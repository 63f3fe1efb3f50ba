# The font asset and its glyph cache, FreeType faces and installed fonts, the
# markup, the layout generator, the text mesh cache, the module, TextMesh and
# GUIText with the base of the legacy GUI elements it derives from (the rest of
# that GUI, the layers that draw the elements, is the immediate-mode GUI's).
list(APPEND TEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontGlyphCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FreeTypeFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FreeTypeGlyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIElement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NativeTextGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OSFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingTextGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/TextRenderingBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFormatting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextMeshGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRenderingModule.cpp)
