/*
 * Edits one render info, a list of mesh objects each with a bone string, rotation, offset and
 * scale, through comboboxes and spinners or as XML, and shows it in the content editor's own
 * scene. Handlers change m_renderInfo or the document and set a flag. update then writes the
 * record into the XML, refills the sub-object widgets after a submitted XML, and rebuilds the
 * preview from the document under the live name. snapshotRenderInfo registers numbered frozen
 * copies for other tabs, and m_updating keeps widget writes from being read back as edits.
 */
#include "renderinfoeditor.h"

#include "contenteditor.h"
#include "devtoolwindows.h"
#include "editorwidgets.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "listitem.h"
#include "logger.h"
#include "renderinforegistry.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreBone.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeleton.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
namespace W = EditorWidget;

// Null when the name is unknown or the widget is no combobox, so callers check the result.
CEGUI::Combobox* combobox(const char* name)
{
    return dynamic_cast<CEGUI::Combobox*>(widgetregistry::find(name));
}

// Both the items and the shown text go, because a combobox's text is separate from its list.
void emptyList(CEGUI::Combobox* box)
{
    box->resetList();
    box->setText("");
}

// With andText false the shown text stays, so it can still be read after the selection is gone.
void clearSelection(CEGUI::Combobox* box, bool andText)
{
    box->clearAllSelections();
    if (andText)
        box->setText("");
}

/// Selects the item of that text and shows it; false when the list has none.
bool selectText(CEGUI::Combobox* box, const std::string& text)
{
    CEGUI::ListboxItem* item = box->findItemWithText(devtools::toGuiText(text), nullptr);
    if (item == nullptr)
        return false;
    box->setItemSelectState(item, true);
    box->setText(item->getText());
    return true;
}

CEGUI::ListboxItem* addItem(CEGUI::Combobox* box, const std::string& text)
{
    // The item's id is its position when added: 0 for the first item, 1 for the second.
    auto* item = new ListItem(devtools::toGuiText(text), static_cast<unsigned int>(box->getItemCount()));
    box->addItem(item);
    return item;
}

std::string selectedText(const char* combobox)
{
    return ContentEditorTab::getComboboxSelection(combobox, "");
}

/// Makes a scene manager the graphic manager's current one for its lifetime.
class CurrentSceneManager
{
public:
    // The previous manager is read before the new one is set, so the destructor restores exactly
    // that one, even when an exception ends the scope.
    explicit CurrentSceneManager(Ogre::SceneManager* scene) : m_previous(GraphicManager::getSceneManager())
    {
        GraphicManager::setSceneManager(scene);
    }
    ~CurrentSceneManager() { GraphicManager::setSceneManager(m_previous); }
    CurrentSceneManager(const CurrentSceneManager&) = delete;
    CurrentSceneManager& operator=(const CurrentSceneManager&) = delete;

private:
    Ogre::SceneManager* m_previous;
};
} // namespace

RenderInfoEditor::RenderInfoEditor() : m_document(std::make_unique<TiXmlDocument>()) {}

RenderInfoEditor::~RenderInfoEditor()
{
    // The graphic manager may have let go of every object already (the view went first).
    if (m_previewObject != nullptr && GraphicManager::getGraphicObject(m_previewName) == m_previewObject)
        GraphicManager::destroyGraphicObject(m_previewObject);
}

// Each init starts without a preview object and with snapshot numbers at 1, then fills and binds
// the widgets and builds a document with one RenderInfo named by the live name.
void RenderInfoEditor::init(CEGUI::Window* /*frame*/)
{
    m_updating = false;
    m_previewObject = nullptr;
    m_snapshotCounter = 1;
    fillMeshLists();
    subscribe();
    m_document->Clear();
    TiXmlElement element("RenderInfo");
    element.SetAttribute("name", RENDER_INFO);
    m_document->InsertEndChild(element);
}

void RenderInfoEditor::fillMeshLists()
{
    Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr();
    if (groups == nullptr)
        return;
    std::vector<std::string> files;
    try
    {
        // Every .mesh name of the default group; false asks for files, not directories.
        Ogre::StringVectorPtr names = groups->findResourceNames(Ogre::RGN_DEFAULT, "*.mesh", false);
        files.assign(names->begin(), names->end());
    }
    catch (const Ogre::Exception& e)
    {
        LOG_DEBUG("failed with exception %s", e.getDescription().c_str());
    }
    // std::unique drops only neighbouring repeats, hence the sort before it.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    fillList(W::RI_MESH_SELECTOR, files);
    fillList(W::RI_SUBMESH_SELECTOR, files);
}

void RenderInfoEditor::subscribe()
{
    using CEGUI::Event;
    const std::pair<const char*, const CEGUI::String*> acceptors[] = {
        {W::RI_MESH_SELECTOR, &CEGUI::Combobox::EventListSelectionAccepted},
        {W::RI_SUBMESH_SELECTOR, &CEGUI::Combobox::EventListSelectionAccepted},
        {W::RI_EDIT_SELECTOR, &CEGUI::Combobox::EventListSelectionAccepted},
    };
    // Entry i answers acceptor i, so both arrays must keep the same order and the three entries
    // the loop counts.
    bool (RenderInfoEditor::*const acceptHandlers[])(const CEGUI::EventArgs&) = {
        &RenderInfoEditor::onMainMeshSelected, &RenderInfoEditor::onSubMeshSelected,
        &RenderInfoEditor::onSubObjectSelected};
    for (size_t i = 0; i < 3; ++i)
        if (CEGUI::Window* widget = widgetregistry::find(acceptors[i].first))
            widget->subscribeEvent(*acceptors[i].second, Event::Subscriber(acceptHandlers[i], this));

    const std::pair<const char*, bool (RenderInfoEditor::*)(const CEGUI::EventArgs&)> buttons[] = {
        {W::RI_ADD_SUBMESH, &RenderInfoEditor::onAddSubMeshClicked},
        {W::RI_SUBMIT, &RenderInfoEditor::onSubmitXMLClicked},
        {W::RI_DELETE_SUBMESH, &RenderInfoEditor::onDelSubMeshClicked},
    };
    for (const auto& [name, handler] : buttons)
        if (CEGUI::Window* widget = widgetregistry::find(name))
            widget->subscribeEvent(CEGUI::PushButton::EventClicked, Event::Subscriber(handler, this));

    // Each subscription needs a subscriber of its own: CEGUI frees it with the subscription.
    auto changed = [this] { return Event::Subscriber(&RenderInfoEditor::onSubObjectChanged, this); };
    // RI_ROTATE and RI_OFFSET each hold the x, y and z spinner names, in the order
    // onSubObjectChanged reads them.
    std::vector<const char*> spinners(std::begin(W::RI_ROTATE), std::end(W::RI_ROTATE));
    spinners.insert(spinners.end(), std::begin(W::RI_OFFSET), std::end(W::RI_OFFSET));
    spinners.push_back(W::RI_SCALE);
    for (const char* name : spinners)
        if (CEGUI::Window* widget = widgetregistry::find(name))
            widget->subscribeEvent(CEGUI::Spinner::EventValueChanged, changed());
    for (const char* name : {W::RI_ATTACH_SELECTOR, W::RI_BONE_SELECTOR})
        if (CEGUI::Window* widget = widgetregistry::find(name))
            widget->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted, changed());
    if (CEGUI::Window* widget = widgetregistry::find(W::RI_ATTACH_CHECKBOX))
        widget->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged, changed());
}

void RenderInfoEditor::update()
{
    // Written first, because rebuildPreview reads the document, not m_renderInfo.
    if (m_widgetsChanged)
        updateXML();
    // Refills the lists from the loaded record and keeps the object the edit box names.
    if (m_xmlSubmitted)
        updateSubObjectWidgets("", true);
    // Neither step changes the render info the preview is made from: one rebuild serves both.
    if (m_widgetsChanged || m_xmlSubmitted)
        updatePreview();
    m_widgetsChanged = false;
    m_xmlSubmitted = false;
}

void RenderInfoEditor::updateXML()
{
    if (TiXmlElement* element = m_document->RootElement())
        m_renderInfo.writeToXML(element);
    setWindowText(W::RI_XML, printXml(*m_document));
}

void RenderInfoEditor::updatePreview()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (root == nullptr || !root->hasSceneManager(ContentEditor::SCENE_MANAGER))
        return;
    try
    {
        // The preview object and its bounds are handled through GraphicManager's current scene
        // manager, which is switched for the rebuild alone.
        CurrentSceneManager current(root->getSceneManager(ContentEditor::SCENE_MANAGER));
        rebuildPreview(GraphicManager::getSceneManager());
    }
    catch (const Ogre::Exception& e)
    {
        showStatus("The preview failed: " + e.getDescription());
    }
}

void RenderInfoEditor::rebuildPreview(Ogre::SceneManager* scene)
{
    auto info = std::make_unique<RenderInfo>();
    // Registered with replacement under the live name, so every rebuild overwrites the previous
    // look of that name.
    RenderInfoRegistry::loadRenderInfo(m_document->RootElement(), info.get());
    RenderInfoRegistry::registerRenderInfo(RENDER_INFO, std::move(info), true);
    // Made once and then kept; its name is stored so that the destructor can check whether the
    // manager still holds it.
    if (m_previewObject == nullptr)
    {
        m_previewObject = GraphicManager::createGraphicObject(RENDER_INFO, PREVIEW_OBJECT, PREVIEW_OBJECT_ID);
        if (m_previewObject == nullptr)
            return;
        m_previewName = m_previewObject->getName();
    }
    // Meshes loaded from now on get no padding, so the framed box fits them tightly.
    Ogre::MeshManager::getSingleton().setBoundsPaddingFactor(0.0f);

    Ogre::SceneNode* top = m_previewObject->getTopNode();
    top->setPosition(Ogre::Vector3::ZERO);
    // Updated at the origin before the bounds are read, so the box is current for this frame.
    m_previewObject->update(0.0f);
    top->_update(true, true);
    top->_updateBounds();
    top->showBoundingBox(true);

    Ogre::Vector3 minimum(1000, 1000, 1000);
    Ogre::Vector3 maximum(-1000, -1000, -1000);
    getBoundingBox(top, minimum, maximum, 1);
    Ogre::Vector3 eye;
    Ogre::Vector3 target;
    framePreview(minimum, maximum, eye, target);
    ContentEditor::placePreviewCamera(scene, eye, target);
    ContentEditor::renderPreview();
}

// Each call registers a new name, the prefix with 1, then with 2, so a type given an earlier
// snapshot keeps its look when the live one changes.
std::string RenderInfoEditor::snapshotRenderInfo()
{
    auto info = std::make_unique<RenderInfo>();
    RenderInfoRegistry::loadRenderInfo(m_document->RootElement(), info.get());
    std::string name = SNAPSHOT_PREFIX + std::to_string(m_snapshotCounter);
    ++m_snapshotCounter;
    RenderInfoRegistry::registerRenderInfo(name, std::move(info), true);
    return name;
}

// For example, bone "hand" on MAINMESH gives "hand", bone "grip" on sub-object "shield" gives
// "shield:grip", and not attached gives "" whatever the lists hold. An attach target without a
// bone also gives "".
std::string RenderInfoEditor::makeBoneString(bool attached, const std::string& attachTo, const std::string& bone)
{
    if (!attached)
        return "";
    std::string result;
    if (!attachTo.empty() && attachTo != MAINMESH && !bone.empty())
        result = attachTo + ":";
    return result + bone;
}

// The reverse of makeBoneString: "shield:grip" gives shield and grip, "hand" gives MAINMESH and
// hand, and "" gives two empty strings.
void RenderInfoEditor::splitBoneString(const std::string& boneString, std::string& attachTo, std::string& bone)
{
    size_t colon = boneString.find(':');
    if (colon != std::string::npos)
    {
        attachTo = boneString.substr(0, colon);
        bone = boneString.substr(colon + 1);
        return;
    }
    bone = boneString;
    attachTo = boneString.empty() ? "" : MAINMESH;
}

// Cut at the first dot: "sword.mesh" gives "sword", "a.b.mesh" gives "a", and a name without a dot
// stays whole.
std::string RenderInfoEditor::meshBaseName(const std::string& file)
{
    return file.substr(0, file.find('.'));
}

// Looks along -x at the middle of the box's +x face, from √2 times the larger of its y and z
// extents away. For a box from (0,0,0) to (2,4,1), the extent is 4, the target is (2,2,0.5) and
// the eye is (7.657,2,0.5).
void RenderInfoEditor::framePreview(const Ogre::Vector3& minimum, const Ogre::Vector3& maximum, Ogre::Vector3& eye,
                                    Ogre::Vector3& target)
{
    const float cy = (minimum.y + maximum.y) / 2;
    const float cz = (minimum.z + maximum.z) / 2;
    const float extent = std::max(maximum.z - minimum.z, maximum.y - minimum.y);
    eye = Ogre::Vector3(maximum.x + std::sqrt(2.0f) * extent, cy, cz);
    target = Ogre::Vector3(maximum.x, cy, cz);
}

std::vector<std::string> RenderInfoEditor::boneNames(const std::string& meshFile)
{
    Ogre::MeshManager* meshes = Ogre::MeshManager::getSingletonPtr();
    if (meshes == nullptr || meshFile.empty())
        return {};
    std::set<std::string> names;
    try
    {
        // An unloaded mesh knows no skeleton.
        Ogre::MeshPtr mesh = meshes->load(meshFile, Ogre::RGN_DEFAULT);
        const Ogre::SkeletonPtr& skeleton = mesh->getSkeleton();
        if (skeleton)
            for (const Ogre::Bone* bone : skeleton->getBones())
                names.insert(bone->getName());
    }
    catch (const Ogre::Exception& e)
    {
        // A mesh that can't be loaded is reported in the status line and yields no bones.
        showStatus("Can't read the mesh " + meshFile + ": " + e.getDescription());
    }
    return std::vector<std::string>(names.begin(), names.end());
}

// An existing object of that name is reused whatever its type and becomes an entity of the new
// file; otherwise a default-constructed object is appended.
void RenderInfoEditor::setEntity(const std::string& name, const std::string& file)
{
    MovableObjectInfo* info = m_renderInfo.getObjectInfo(name);
    if (info == nullptr)
    {
        m_renderInfo.getObjects().emplace_back();
        // Taken through back() after adding, since adding may move the vector's elements.
        info = &m_renderInfo.getObjects().back();
    }
    info->type = ENTITY;
    info->objectname = name;
    info->source = file;
    m_widgetsChanged = true;
}

bool RenderInfoEditor::onMainMeshSelected(const CEGUI::EventArgs& /*args*/)
{
    std::string file = selectedText(W::RI_MESH_SELECTOR);
    if (file.empty())
        return true;
    setEntity(MAINMESH, file);
    return true;
}

bool RenderInfoEditor::onSubMeshSelected(const CEGUI::EventArgs& /*args*/)
{
    std::string file = selectedText(W::RI_SUBMESH_SELECTOR);
    if (!file.empty())
        setWindowText(W::RI_SUBMESH_NAME, meshBaseName(file));
    return true;
}

bool RenderInfoEditor::onAddSubMeshClicked(const CEGUI::EventArgs& /*args*/)
{
    std::string file = selectedText(W::RI_SUBMESH_SELECTOR);
    if (file.empty())
        return true;
    // An empty name field falls back to the file's base name. A name already present replaces that
    // object's mesh instead of adding a second object.
    std::string name = getWindowText(W::RI_SUBMESH_NAME, "");
    if (name.empty())
        name = meshBaseName(file);
    setEntity(name, file);
    // Selects the new object in the edit list at once, so the spinners edit it next.
    updateSubObjectWidgets(name, true);
    return true;
}

bool RenderInfoEditor::onDelSubMeshClicked(const CEGUI::EventArgs& /*args*/)
{
    if (m_updating)
        return true;
    std::string name = selectedText(W::RI_EDIT_SELECTOR);
    if (name.empty() || m_renderInfo.getObjectInfo(name) == nullptr)
        return true;
    m_renderInfo.removeObjectInfo(name);
    m_widgetsChanged = true;
    return true;
}

bool RenderInfoEditor::onSubObjectSelected(const CEGUI::EventArgs& /*args*/)
{
    std::string name = selectedText(W::RI_EDIT_SELECTOR);
    if (name.empty())
        return true;
    LOG_DEBUG("selected mesh %s", name.c_str());
    // Refilled, the list of objects to hang it on holds every other object, and not this one.
    updateSubObjectWidgets(name, true);
    return true;
}

bool RenderInfoEditor::onSubObjectChanged(const CEGUI::EventArgs& /*args*/)
{
    // Skips events fired while updateSubObjectWidgets writes the widgets, which would otherwise
    // store half-set values.
    if (m_updating)
        return true;
    std::string name = selectedText(W::RI_EDIT_SELECTOR);
    MovableObjectInfo* info = name.empty() ? nullptr : m_renderInfo.getObjectInfo(name);
    if (info == nullptr)
        return true;
    // Refilled for the object now chosen to hang on, keeping the shown bone if that mesh has it,
    // before the bone is read.
    updateBoneList();
    info->bone = makeBoneString(getCheckboxState(W::RI_ATTACH_CHECKBOX), selectedText(W::RI_ATTACH_SELECTOR),
                                selectedText(W::RI_BONE_SELECTOR));
    RenderVector* vectors[] = {&info->rotation, &info->position};
    const char* const* spinners[] = {W::RI_ROTATE, W::RI_OFFSET};
    for (int v = 0; v < 2; ++v)
    {
        vectors[v]->x = static_cast<float>(getSpinnerValue(spinners[v][0], 0));
        vectors[v]->y = static_cast<float>(getSpinnerValue(spinners[v][1], 0));
        vectors[v]->z = static_cast<float>(getSpinnerValue(spinners[v][2], 0));
    }
    // The scale falls back to 1 where the other spinners fall back to 0.
    info->scale = static_cast<float>(getSpinnerValue(W::RI_SCALE, 1));
    m_widgetsChanged = true;
    return true;
}

bool RenderInfoEditor::onSubmitXMLClicked(const CEGUI::EventArgs& /*args*/)
{
    TiXmlElement* element = submitXml(W::RI_XML, *m_document);
    if (element == nullptr)
        return true;
    // Cleared first, so objects the new XML leaves out don't remain from the old record.
    m_renderInfo.clear();
    RenderInfoRegistry::loadRenderInfo(element, &m_renderInfo);
    m_xmlSubmitted = true;
    return true;
}

void RenderInfoEditor::updateBoneList()
{
    CEGUI::Combobox* bones = combobox(W::RI_BONE_SELECTOR);
    if (bones == nullptr)
        return;
    // Without a record object of the attach field's name the list is emptied, but its text stays.
    const MovableObjectInfo* info = m_renderInfo.getObjectInfo(getWindowText(W::RI_ATTACH_SELECTOR, ""));
    if (info == nullptr)
    {
        bones->resetList();
        return;
    }
    std::string remembered = getWindowText(W::RI_BONE_SELECTOR, "");
    emptyList(bones);
    if (info->type != ENTITY)
        return;
    for (const std::string& bone : boneNames(info->source))
        addItem(bones, bone);
    // Selects the earlier bone again if the new mesh has it; otherwise the field stays empty.
    selectText(bones, remembered);
}

void RenderInfoEditor::updateSubObjectWidgets(const std::string& requested, bool refillLists)
{
    CEGUI::Combobox* edit = combobox(W::RI_EDIT_SELECTOR);
    CEGUI::Combobox* attach = combobox(W::RI_ATTACH_SELECTOR);
    CEGUI::Combobox* bones = combobox(W::RI_BONE_SELECTOR);
    if (edit == nullptr || attach == nullptr || bones == nullptr)
        return;
    const std::string name = requested.empty() ? getWindowText(W::RI_EDIT_SELECTOR, "") : requested;
    if (refillLists)
    {
        // The attach choice is remembered by its text, MAINMESH when nothing is selected, before
        // the lists are emptied.
        const std::string rememberedAttach = getComboboxSelection(W::RI_ATTACH_SELECTOR, MAINMESH);
        emptyList(edit);
        emptyList(attach);
        bool nameFound = false;
        bool attachFound = false;
        for (const MovableObjectInfo& info : m_renderInfo.getObjects())
        {
            if (info.type != ENTITY)
                continue;
            // Every entity goes into the edit list; the edited one is left out of the attach list,
            // so an object is never offered as its own parent.
            CEGUI::ListboxItem* item = addItem(edit, info.objectname);
            if (info.objectname == name)
            {
                edit->setItemSelectState(item, true);
                edit->setText(item->getText());
                nameFound = true;
                continue;
            }
            CEGUI::ListboxItem* target = addItem(attach, info.objectname);
            if (info.objectname == rememberedAttach)
            {
                attach->setItemSelectState(target, true);
                attach->setText(target->getText());
                attachFound = true;
            }
        }
        // When the requested object is gone, the attach and bone choices go with it.
        if (!nameFound)
        {
            clearSelection(attach, true);
            clearSelection(bones, true);
        }
        if (!attachFound)
            clearSelection(bones, true);
    }

    // The widget writes below fire onSubObjectChanged, which the guard turns into no-ops.
    m_updating = true;
    const MovableObjectInfo* info = m_renderInfo.getObjectInfo(name);
    if (edit->getSelectedItem() != nullptr && info != nullptr)
    {
        setCheckboxState(W::RI_ATTACH_CHECKBOX, !info->bone.empty());
        std::string attachTo;
        std::string bone;
        splitBoneString(info->bone, attachTo, bone);
        // Selections are cleared but their texts kept, and the bone list is refilled for whatever
        // the attach field still shows.
        if (attachTo.empty() || bone.empty())
        {
            clearSelection(attach, false);
            updateBoneList();
            clearSelection(bones, false);
        }
        else
        {
            // The bone list follows the object the sub-object hangs on, so that its bone is there to select.
            clearSelection(attach, true);
            selectText(attach, attachTo);
            clearSelection(bones, true);
            updateBoneList();
            selectText(bones, bone);
        }
        const RenderVector* vectors[] = {&info->rotation, &info->position};
        const char* const* spinners[] = {W::RI_ROTATE, W::RI_OFFSET};
        for (int v = 0; v < 2; ++v)
        {
            setSpinnerValue(spinners[v][0], vectors[v]->x);
            setSpinnerValue(spinners[v][1], vectors[v]->y);
            setSpinnerValue(spinners[v][2], vectors[v]->z);
        }
        setSpinnerValue(W::RI_SCALE, info->scale);
    }
    else
    {
        // With nothing to show, all three lists lose selection and text, while the spinners keep
        // their last values.
        clearSelection(edit, true);
        clearSelection(attach, true);
        clearSelection(bones, true);
    }
    m_updating = false;
}
