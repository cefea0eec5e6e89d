/*
 * Flattens an OGRE mesh into one triangle list in world space. A first pass over the submeshes
 * sizes the vertex and index arrays. A second pass copies each block of vertex positions through
 * readPositions and each submesh's whole triangles, with every index shifted by where its vertex
 * block starts in the output. Vertex data shared by several submeshes is copied once, and every
 * submesh that uses it points at that one copy. The caller owns both arrays.
 */
#include "scene.h"

#include "logger.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMesh.h>
#include <OgreSubMesh.h>

namespace
{
/// Copies the positions of the vertex data, transformed, to vertices[offset...].
void readPositions(const Ogre::VertexData* data, Ogre::Vector3* vertices, size_t offset, const Ogre::Vector3& position,
                   const Ogre::Quaternion& orientation, const Ogre::Vector3& scale)
{
    // Only the position element is read; vertex data without one leaves its slots in the array
    // unwritten.
    const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    if (element == nullptr)
        return;
    // The element names its own source binding, because positions may sit in a different buffer
    // than the vertex's other elements.
    Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
    // The guard unlocks the buffer again when the function returns.
    Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
    auto* bytes = static_cast<unsigned char*>(lock.pData);
    // Steps by the buffer's vertex size, so interleaved elements such as normals between two
    // positions are skipped.
    for (size_t i = 0; i < data->vertexCount; ++i, bytes += buffer->getVertexSize())
    {
        float* p = nullptr;
        // Adds the element's offset within the vertex; the position is read as three floats.
        element->baseVertexPointerToElement(bytes, &p);
        const Ogre::Vector3 local(p[0], p[1], p[2]);
        // Scale first, then rotation, then translation: local (1,0,0) with scale 2, a quarter turn
        // about +Y and position (0,5,0) gives (0,5,-2).
        vertices[offset + i] = orientation * (local * scale) + position;
    }
}
} // namespace

void Scene::getMeshInformation(const Ogre::Mesh* mesh, size_t& vertexCount, Ogre::Vector3*& vertices,
                               size_t& indexCount, unsigned long*& indices, const Ogre::Vector3& position,
                               const Ogre::Quaternion& orientation, const Ogre::Vector3& scale)
{
    // The outputs are reset here because the first pass only adds to them.
    vertexCount = 0;
    indexCount = 0;
    // Shared vertex data counts once, however many submeshes use it.
    bool sharedCounted = false;
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i)
    {
        const Ogre::SubMesh* sub = mesh->getSubMesh(i);
        if (sub->useSharedVertices)
        {
            if (!sharedCounted && mesh->sharedVertexData != nullptr)
            {
                vertexCount += mesh->sharedVertexData->vertexCount;
                sharedCounted = true;
            }
        }
        else if (sub->vertexData != nullptr)
        {
            vertexCount += sub->vertexData->vertexCount;
        }
        // Counts whole triangles only, so 7 indices give 6.
        indexCount += sub->indexData->indexCount / 3 * 3;
    }
    // Allocated with new[]; the caller frees both with delete[].
    vertices = new Ogre::Vector3[vertexCount];
    indices = new unsigned long[indexCount];

    // sharedOffset keeps where the shared block landed, for every later submesh that uses it.
    bool sharedAdded = false;
    size_t sharedOffset = 0;
    size_t vertexOffset = 0;
    size_t indexOffset = 0;
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i)
    {
        const Ogre::SubMesh* sub = mesh->getSubMesh(i);
        const Ogre::VertexData* data = sub->useSharedVertices ? mesh->sharedVertexData : sub->vertexData;
        if (data == nullptr)
            continue;
        // A submesh's own vertex data is always copied; shared data only for the first submesh
        // that uses it.
        const bool addVertices = !sub->useSharedVertices || !sharedAdded;
        size_t start = sub->useSharedVertices ? sharedOffset : vertexOffset;
        if (addVertices)
        {
            if (sub->useSharedVertices)
            {
                sharedAdded = true;
                // The shared block goes at the current end of the array. After a submesh with 40
                // vertices of its own it starts at 40, and each shared submesh adds 40 to its
                // indices.
                sharedOffset = vertexOffset;
                start = vertexOffset;
            }
            readPositions(data, vertices, vertexOffset, position, orientation, scale);
            vertexOffset += data->vertexCount;
        }

        const Ogre::IndexData* indexData = sub->indexData;
        // Indices left over after the last whole triangle are dropped, as in the first pass.
        const size_t triangles = indexData->indexCount / 3;
        if (triangles == 0)
            continue;
        Ogre::HardwareIndexBufferSharedPtr buffer = indexData->indexBuffer;
        // The index width decides how the locked bytes are read; anything that is not 32-bit is
        // read as 16-bit.
        const bool use32 = buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT;
        Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
        for (size_t k = 0; k < triangles * 3; ++k)
        {
            // indexStart is where this submesh's indices begin in its buffer.
            const size_t at = indexData->indexStart + k;
            const unsigned long raw =
                use32 ? static_cast<const uint32_t*>(lock.pData)[at] : static_cast<const uint16_t*>(lock.pData)[at];
            // Turns a submesh-local index into a position in the combined vertex array.
            const unsigned long index = raw + start;
            // An index past the vertices is logged in detail and is stored all the same.
            if (index >= vertexCount)
            {
                LOG_DEBUG("-----------------------------");
                LOG_DEBUG("illegal index %i at pos %i", int(index), int(indexOffset));
                LOG_DEBUG("submesh %i  triangle %i", int(i), int(k / 3));
                LOG_DEBUG("vertex count %i  index count %i", int(vertexCount), int(indexCount));
                LOG_DEBUG("32bit index %i  shared %i", int(use32), int(sub->useSharedVertices));
            }
            indices[indexOffset++] = index;
        }
    }
    // The totals of both passes are compared; a difference is only logged.
    if (indexOffset != indexCount)
        LOG_ERROR("Index offset %i is not index count %i", int(indexOffset), int(indexCount));
    if (vertexOffset != vertexCount)
        LOG_ERROR("vertex offset %i is not vertex count %i", int(vertexOffset), int(vertexCount));
}
