/*
 * Holds one factory pointer, not owned; the last registration replaces any earlier one.
 */
#include "document/editor_factory.h"

namespace {

EditorFactory* registeredFactory = nullptr;

}  // namespace

EditorFactory* editorFactory()
{
    return registeredFactory;
}

void setEditorFactory(EditorFactory* factory)
{
    registeredFactory = factory;
}
