# The translation files compiled into constant tables of the application (lib/core/i18n/compiled_texts.h):
# the JSON files stay what translators edit, and a start reads the tables in place.
# Sets ORVANE_COMPILED_TEXTS to the generated source.
file(GLOB ORVANE_TRANSLATION_FILES CONFIGURE_DEPENDS "${ORVANE_ASSETS_DIR}/translations/*.json")
set(ORVANE_COMPILED_TEXTS "${ORVANE_GENERATED_DIR}/compiled_texts.cpp")
if(ORVANE_SYNTAX_ONLY)
  # Nothing is linked there, so no generator can run: the check reads the same declarations with
  # no language compiled in.
  file(CONFIGURE OUTPUT "${ORVANE_COMPILED_TEXTS}" CONTENT [[
#include "core/i18n/compiled_texts.h"

std::span<const compiled_texts::Language> compiled_texts::languages() { return {}; }
]])
else()
  add_executable(texts_table "${CMAKE_CURRENT_LIST_DIR}/texts_table.cpp")
  target_link_libraries(texts_table PRIVATE nlohmann_json::nlohmann_json)
  set_target_properties(texts_table PROPERTIES AUTOMOC OFF)
  add_custom_command(OUTPUT "${ORVANE_COMPILED_TEXTS}"
    COMMAND texts_table "${ORVANE_COMPILED_TEXTS}" ${ORVANE_TRANSLATION_FILES}
    DEPENDS texts_table ${ORVANE_TRANSLATION_FILES}
    COMMENT "Compiling the translation files into tables" VERBATIM)
endif()
