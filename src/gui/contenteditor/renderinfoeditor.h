#ifndef VELMORA_RENDERINFOEDITOR_H
#define VELMORA_RENDERINFOEDITOR_H

#include "contenteditortab.h"
#include "renderinfo.h"

#include <CEGUI/ForwardRefs.h>
#include <OgreVector.h>

#include <memory>
#include <string>
#include <vector>

class GraphicObject;
class TiXmlDocument;

/// The content editor's tab for render infos: a main mesh ("mainmesh") and further
/// meshes as named sub-objects, each optionally hung at a bone of the main mesh or of
/// another sub-object, turned, moved and scaled; shown as XML, which can be edited by
/// hand and submitted, and in the editor's preview. The other tabs give the objects they
/// create a frozen copy of the render info (snapshotRenderInfo).
class RenderInfoEditor : public ContentEditorTab
{
public:
    /// The render info of the preview and the name in the tab's XML.
    static constexpr const char* RENDER_INFO = "EditorRenderInfo";
    static constexpr const char* SNAPSHOT_PREFIX = "EditorRenderInfo_";
    static constexpr const char* PREVIEW_OBJECT = "EditedGraphicObject";
    static constexpr int PREVIEW_OBJECT_ID = 123456789;
    static constexpr const char* MAINMESH = "mainmesh";

    RenderInfoEditor();
    ~RenderInfoEditor() override;

    void init(CEGUI::Window* frame) override;
    void update() override;

    /// Registers the tab's XML (as last submitted or rewritten) as a new render info
    /// "EditorRenderInfo_<n>" and returns its name.
    std::string snapshotRenderInfo();
    /// Null before the first preview.
    GraphicObject* getPreviewObject() const { return m_previewObject; }
    const RenderInfo& getRenderInfo() const { return m_renderInfo; }
    const TiXmlDocument& getDocument() const { return *m_document; }

    /// The bone string of a sub-object: empty, a bone of the main mesh, or "object:bone".
    static std::string makeBoneString(bool attached, const std::string& attachTo, const std::string& bone);
    /// Reads a bone string back: attachTo is "mainmesh" for a bare bone, empty for an empty string.
    static void splitBoneString(const std::string& boneString, std::string& attachTo, std::string& bone);
    /// The mesh file name up to its first ".".
    static std::string meshBaseName(const std::string& file);
    /// The preview camera in front of the box: on its +x side at √2 times its larger
    /// extent of height and depth, looking at the middle of that face.
    static void framePreview(const Ogre::Vector3& minimum, const Ogre::Vector3& maximum, Ogre::Vector3& eye,
                             Ogre::Vector3& target);
    /// The bone names of a mesh file of the group "General", sorted; empty when it has
    /// no skeleton. The mesh is loaded first; a mesh that cannot be loaded is reported
    /// in the status line and has no bones.
    static std::vector<std::string> boneNames(const std::string& meshFile);

    // Handlers, each subscribed by init.
    bool onMainMeshSelected(const CEGUI::EventArgs& args);
    bool onSubMeshSelected(const CEGUI::EventArgs& args);
    bool onAddSubMeshClicked(const CEGUI::EventArgs& args);
    bool onDelSubMeshClicked(const CEGUI::EventArgs& args);
    bool onSubObjectSelected(const CEGUI::EventArgs& args);
    bool onSubObjectChanged(const CEGUI::EventArgs& args);
    bool onSubmitXMLClicked(const CEGUI::EventArgs& args);

private:
    void fillMeshLists();
    /// The object of the name shows the mesh file; a new one is appended. Its bone,
    /// placement and scale stay.
    void setEntity(const std::string& name, const std::string& file);
    void subscribe();
    void updateXML();
    void updatePreview();
    /// Rebuilds the preview object in the editor's scene and renders the preview.
    void rebuildPreview(Ogre::SceneManager* scene);
    void updateBoneList();
    void updateSubObjectWidgets(const std::string& name, bool refillLists);

    RenderInfo m_renderInfo;
    std::unique_ptr<TiXmlDocument> m_document;
    GraphicObject* m_previewObject = nullptr;
    /// The preview object's name in the graphic manager.
    std::string m_previewName;
    int m_snapshotCounter = 1;
};

#endif
