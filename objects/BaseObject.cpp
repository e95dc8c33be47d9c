#include "objects/BaseObject.h"

constinit UHashTable<8192, BaseObject*> BaseObject::objects;
uint32_t BaseObject::last_object_id = 0;

BaseObject::BaseObject(const BaseObject& src)
    : class_id(src.class_id),
      group_id(src.group_id),
      linked_objects(src.linked_objects),
      path(src.path),
      target_path(src.target_path)
{
}

BaseObject::~BaseObject()
{
    Unregister();
}

void BaseObject::InitFromCopy(const BaseObject& src)
{
    class_id = src.class_id;
    group_id = src.group_id;
    linked_objects = src.linked_objects;
    path = src.path;
    target_path = src.target_path;
    if (src.object_id == BH_NONE || &src == this) return;
    // Leave the table under the old id: the entry would otherwise outlive the object, since its
    // destructor only looks under the new one.
    Unregister();
    object_id = src.object_id;
}

BaseObject* BaseObject::CreateFromCopy(uint32_t id)
{
    BaseObject* copy = GetCopy();
    copy->SetObjectID(id);
    return copy;
}

BaseObject* BaseObject::GetCopy()
{
    return new BaseObject(*this);
}

void BaseObject::SetObjectID(uint32_t id)
{
    Unregister();
    object_id = id;
    if (IsRegistrableID(id)) objects.Add(id, this);
}

void BaseObject::GenerateNewObjectID()
{
    SetObjectID(NextFreeID());
}

BaseObject* BaseObject::GetObjectFromID(uint32_t id)
{
    BaseObject* object = nullptr;
    if (!IsRegistrableID(id)) return nullptr;
    return objects.Get(id, object) ? object : nullptr;
}

uint32_t BaseObject::FindFreeObjectID()
{
    return NextFreeID();
}

bool BaseObject::AddLinkedObjectID(uint32_t id)
{
    if (HasLinkedObjectID(id)) return false;
    linked_objects.Add(id);
    return true;
}

bool BaseObject::RemoveLinkedObjectID(uint32_t id)
{
    const int index = linked_objects.GetIndex(id);
    if (index < 0) return false;
    linked_objects.Remove(index);
    return true;
}

uint32_t BaseObject::GetLinkedObjectID(int index) const
{
    return linked_objects.GetCount() > 0 ? linked_objects.Get(index) : BH_NONE;
}

void BaseObject::Unregister()
{
    BaseObject* holder = nullptr;
    if (IsRegistrableID(object_id) && objects.Get(object_id, holder) && holder == this) objects.Remove(object_id);
}

uint32_t BaseObject::NextFreeID()
{
    // Ids stay below 0x80000000 so that every generated id can be registered; past the top the search
    // starts again at 1 (skipping 0, which no generated id ever was).
    do {
        ++last_object_id;
        if (!IsRegistrableID(last_object_id) || last_object_id == 0) last_object_id = 1;
    } while (objects.KeyExists(last_object_id));
    return last_object_id;
}
