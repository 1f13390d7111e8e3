#include "scene/named_object.h"

#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

#include <cstdio>
#include <cstring>

void cleanObjectName(char* name)
{
    if (!name)
        return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p > 0x7E || *p == '\\' || *p == '"')
            *p = '_';
}

int32_t bumpChangeCounter(int32_t& counter)
{
    if (counter == -1)
        counter = 1;
    else
        ++counter;
    return counter;
}

NamedObject::NamedObject(SceneX* scene, int32_t kind, const char* name) : scene_(scene), kind_(kind)
{
    // Binding with a value takes the name even from an object that held it.
    name_.bind(scene->nameRegistry(), name ? name : "", static_cast<NamedObject*>(this));
    scene->addChild(this, kind);
}

NamedObject::NamedObject(SceneX* scene, int32_t /*kind*/, const NamedObject& source, int32_t namingMode)
    : persistent(source.persistent), scene_(scene), kind_(source.kind_)
{
    Registry& names = scene->nameRegistry();
    char wanted[256];
    std::snprintf(wanted, sizeof wanted, "%s", source.name());
    name_.bind(names, wanted);
    switch (namingMode) {
    case kNamingKeep:
    case kNamingKeepRestore:
        // The copy takes the name and joins its list even when the name was
        // taken: the list owns it. A displaced holder stays in its list.
        scene->addChild(this, kind_);
        name_.bind(names, wanted, static_cast<NamedObject*>(this));
        break;
    case kNamingUnique:
    case kNamingUniqueNewCopies:
    case kNamingUniqueReuse:
    case kNamingUniqueNamesOnly:
        if (name_.value())
            scene->makeNameUnique(wanted);
        name_.bind(names, wanted, static_cast<NamedObject*>(this));
        scene->addChild(this, kind_);
        break;
    default:
        break;  // unbound and in no list
    }
}

NamedObject::~NamedObject()
{
    scene_->removeChild(this, kind_);
    scene_->forgetSelected(this);
    // Clear the binding only while this object holds the name: a copy in
    // mode 0 may have taken it over.
    RegEntry* e = name_.resolve();
    if (e && e->value == static_cast<NamedObject*>(this))
        e->value = nullptr;
}

int NamedObject::writeKeywords(SceneStream& stream)
{
    return writeQuotedNameLine(stream, "name", name());
}

void NamedObject::setPersistent(uint8_t value)
{
    persistent = value;
}

const char* NamedObject::name() const
{
    return name_.name();
}

void NamedObject::setName(const char* newName)
{
    char cleaned[256];
    std::snprintf(cleaned, sizeof cleaned, "%s", newName ? newName : "");
    cleanObjectName(cleaned);
    if (std::strcmp(cleaned, name()) == 0)
        return;
    RegEntry* entry = name_.resolve();
    if (entry && entry->value && entry->value != static_cast<NamedObject*>(this)) {
        // Another object took this name (a copy kept it): renaming the shared
        // entry would rename that object and every reference to it as well.
        name_.bind(scene_->nameRegistry(), cleaned, static_cast<NamedObject*>(this));
        scene_->nameRebound();
        return;
    }
    RegEntry* renamed = scene_->nameRegistry().rename(entry, cleaned);
    scene_->nameRenamed(entry, renamed);
    name_.resolve();
}

bool NamedObject::isNodeKind() const
{
    return kind_ == kKindObject || kind_ == kKindLight || kind_ == kKindCamera || kind_ == kKindGroup;
}

namespace {

int nameKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    static_cast<NamedObject*>(object)->setName(token);
    return 0;
}

}  // namespace

void NamedObject::registerKeywords()
{
    registerKeyword("name", nameKeyword);
}
