/*
 * Reads texture resource bodies from a Stream into texture objects, and each body's layout depends
 * on its data type's version. Each derived reader finds its parent's DataType by name along the
 * base chain, reads the parent part through the parent's reader, then reads its own fields,
 * branching on its own type's version. ReadBaseTexture reaches ReadResource the same way, through
 * CTexture and then CResource. Object references are int32 indices resolved by ObjectAt, and
 * identifiers are resolved by Ident. Counted arrays start with a "STAR" tag and a signed count,
 * and are checked against the bytes left before any storage is made.
 */
#include <algorithm>
#include <span>
#include <string>

#include "bytes/platform_pages.h"
#include "resource/read_word.h"
#include "resource/resource_file.h"
#include "stream/stream_errors.h"
#include "stream/tag.h"
#include "lumenpull/error.h"

namespace lumenpull {

namespace {

// Every message passed ends in a space so that the version follows it, as in "Invalid CResource
// format 2".
[[noreturn]] void ThrowFormat(const char* message, uint32_t version) { throw Error(message + std::to_string(version)); }

// The type of a base-class part of a body, found by name along the base chain.
const DataType& RequireAncestor(const DataType& type, const char* name) {
    // A type without such an ancestor cannot be read as this body, so a missing one is an error
    // naming the type's index.
    const DataType* ancestor = type.FindAncestor(name);
    if (ancestor == nullptr) throw Error("Data type " + std::to_string(type.index) + " has no ancestor " + name);
    return *ancestor;
}

// The data type of the mips, the element type of the base texture's mip array.
const DataType& MipElementType(const DataType& baseTextureType) {
    static constexpr const char* kMipArray = "CStaticArray<CPlatformMip>";
    const DataType* arrayType = baseTextureType.FindMemberType(kMipArray);
    if (arrayType == nullptr)
        throw Error("Data type " + std::to_string(baseTextureType.index) + " has no member of type " + kMipArray);
    // The element type's version picks the mip layout read later, so it must be present and
    // declared.
    if (arrayType->base == nullptr) throw Error("Missing base of " + DataTypeLabel(*arrayType));
    if (!arrayType->base->declared) throw Error("Undeclared " + DataTypeLabel(*arrayType->base));
    return *arrayType->base;
}

// A counted array is refused before anything is allocated for it when the
// rest of the file cannot hold it; reading it would fail the same way.
void RequireBytesLeft(Stream& stream, uint64_t bytes) {
    // Callers pass the count already scaled to bytes in 64 bits, so even the largest int32 count
    // times 12 cannot wrap before this comparison.
    if (bytes > stream.RawBytesLeft()) ThrowErrorReading();
}

// The caller guarantees room for count words at words.
void ReadWords(Stream& stream, int32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) words[i] = ReadInt32(stream);
}

// Fixed-size arrays read exactly N words, with the length taken from the array's type.
template <size_t N>
void ReadWords(Stream& stream, std::array<int32_t, N>& words) {
    ReadWords(stream, words.data(), N);
}

void ReadPixelBytes(Stream& stream, std::vector<uint8_t>& pixels) {
    stream.ExpectTag(MakeTag("STAR"));
    // The count is signed: zero or a negative value leaves the vector empty and reads nothing
    // more.
    const int32_t count = ReadInt32(stream);
    // clear keeps the capacity, so new storage is made below only when the count exceeds it.
    pixels.clear();
    if (count <= 0) return;
    RequireBytesLeft(stream, static_cast<uint64_t>(count));
    // A vector too small for the bytes (one kept from an earlier texture)
    // gives up its storage before the larger one is made, not after. The new
    // storage is asked to come in large pages before any byte is written:
    // stored bytes run to tens of megabytes, and a worker whose freed blocks
    // go back to the system faults in every new one page by page.
    if (pixels.capacity() < static_cast<size_t>(count)) {
        std::vector<uint8_t>().swap(pixels);
        pixels.reserve(static_cast<size_t>(count));
        // data() points at the reserved storage, which holds at least count bytes, so the advice
        // covers every byte about to be read.
        adviseLargePages(std::span<uint8_t>(pixels.data(), static_cast<size_t>(count)));
    }
    // Growing within the reserved capacity keeps the storage just advised; resize zero-fills the
    // new bytes, which the read then overwrites.
    pixels.resize(static_cast<size_t>(count));
    // Here count is positive and below 2^31, so it fits the uint32_t length.
    stream.Read(pixels.data(), static_cast<uint32_t>(count));
}

void ReadWordArray(Stream& stream, std::vector<int32_t>& words) {
    stream.ExpectTag(MakeTag("STAR"));
    const int32_t count = ReadInt32(stream);
    words.clear();
    if (count <= 0) return;
    // Each word is four bytes, so a count of 1000 needs 4000 bytes left in the stream.
    RequireBytesLeft(stream, uint64_t{4} * static_cast<uint64_t>(count));
    words.resize(static_cast<size_t>(count));
    ReadWords(stream, words.data(), words.size());
}

}  // namespace

// -1 marks no object; any other index is resolved by ObjectAt.
CObject* ResourceFile::ReadObjectRef(Stream& stream) {
    const int32_t index = ReadInt32(stream);
    if (index == -1) return nullptr;
    return ObjectAt(index);
}

const CountedString& ResourceFile::ReadIdentRef(Stream& stream) { return Ident(ReadInt32(stream)); }

// Field order by version, traced: v3 reads resourceWord, name, firstRef; v5 adds extraWord after
// resourceWord and secondRef at the end; v7 reads firstRef first, then resourceWord, extraWord,
// name, secondRef; v8 drops extraWord. The custom-data reference follows whenever the type has a
// CResourceCustomData* member, whatever the version.
void ResourceFile::ReadResource(Stream& stream, const DataType& resourceType, CResource& object) {
    // Reset first, so that references a version skips keep no values from an earlier read into the
    // same object.
    object.firstRef = {};
    object.secondRef = {};
    object.customData = {};
    const uint32_t v = resourceType.version;
    if (v <= 2) ThrowFormat("Invalid CResource format ", v);
    // firstRef moves: from version 7 it comes first, and up to 6 it comes after the name; exactly
    // one of the two lines reads it.
    if (v >= 7) object.firstRef.object = ReadObjectRef(stream);
    object.resourceWord = ReadInt32(stream);
    if (v >= 4 && v <= 7) object.extraWord = ReadInt32(stream);
    object.name = ReadIdentRef(stream);
    if (v <= 6) object.firstRef.object = ReadObjectRef(stream);
    if (v >= 5) object.secondRef.object = ReadObjectRef(stream);
    if (resourceType.FindMemberType("CResourceCustomData*") != nullptr) {
        object.customData.object = ReadObjectRef(stream);
    }
}

void ResourceFile::ReadBaseTexture(Stream& stream, const DataType& baseTextureType, CBaseTexture& object) {
    // The CResource part sits under CTexture in the base chain; no CTexture fields of its own are
    // read.
    const DataType& resourceType = RequireAncestor(RequireAncestor(baseTextureType, "CTexture"), "CResource");
    ReadResource(stream, resourceType, object);

    object.textureRefA = {};
    object.textureRefB = {};
    object.textureRefC = {};
    object.textureRefD = {};
    const uint32_t v = baseTextureType.version;
    if (v <= 4) ThrowFormat("Invalid CBaseTexture format ", v);
    object.width = ReadInt32(stream);
    object.height = ReadInt32(stream);
    object.textureFlags = ReadUint32(stream);
    // Versions up to 5 store imageCount before pixelFormat and add legacyWord. From 6, pixelFormat
    // comes first and imageCount is stored only through version 8, so a version-9 body goes
    // straight from pixelFormat to the pixel bytes.
    if (v <= 5) {
        object.imageCount = ReadInt32(stream);
        object.pixelFormat = ReadInt32(stream);
        object.legacyWord = ReadInt32(stream);
    } else {
        object.pixelFormat = ReadInt32(stream);
        if (v <= 8) object.imageCount = ReadInt32(stream);
    }
    ReadPixelBytes(stream, object.pixelData);
    if (v <= 5) ReadWordArray(stream, object.wordArray);
    ReadWords(stream, object.pixelWords);
    // From version 26 a fixed word array follows, preceded from version 35 by word35A.
    if (v >= 26) {
        if (v >= 35) object.word35A = ReadInt32(stream);
        ReadWords(stream, object.words26);
    }
    if (v >= 13) {
        object.mipWord = ReadInt32(stream);
        if (v >= 35) object.word35B = ReadInt32(stream);
        stream.ExpectTag(MakeTag("STAR"));
        // Each mip is three words, so 10 mips need 120 bytes left in the stream.
        const int32_t mipCount = ReadInt32(stream);
        object.mips.clear();
        if (mipCount > 0) {
            // The mip layout's version comes from the element type of the mip array, and it is
            // checked only when there are mips to read.
            const uint32_t mipVersion = MipElementType(baseTextureType).version;
            if (mipVersion <= 2) ThrowFormat("Invalid CPlatformMip format ", mipVersion);
            RequireBytesLeft(stream, uint64_t{12} * static_cast<uint64_t>(mipCount));
            object.mips.resize(static_cast<size_t>(mipCount));
            for (CPlatformMip& mip : object.mips) {
                mip.mipWordA = ReadInt32(stream);
                mip.mipWordB = ReadInt32(stream);
                mip.mipWordC = ReadInt32(stream);
            }
        }
    }
    // The trailing references by version: A from 14, B from 26, and C and D with a closing word
    // from 35.
    if (v >= 14) object.textureRefA.object = ReadObjectRef(stream);
    if (v >= 26) object.textureRefB.object = ReadObjectRef(stream);
    if (v >= 35) {
        object.textureRefC.object = ReadObjectRef(stream);
        object.textureRefD.object = ReadObjectRef(stream);
        object.word35C = ReadInt32(stream);
    }
}

void ResourceFile::ReadStaticTexture(Stream& stream, const DataType& type, CStaticTexture& object) {
    // The base part is read against the CBaseTexture ancestor's type, so its version branches use
    // that type's version, not this one's.
    ReadBaseTexture(stream, RequireAncestor(type, "CBaseTexture"), object);
    object.staticRefA = {};
    object.staticRefB = {};
    object.staticRefC = {};
    object.staticRefD = {};
    const uint32_t v = type.version;
    if (v == 0) ThrowFormat("Invalid CStaticTexture format ", v);
    // Versions 1 and 2 have no fields of their own. Versions 3 to 5 keep 16 raw bytes after the
    // name (plus 8 more in version 3), 6 to 10 one reference, and 11 onward three references and a
    // word.
    if (v <= 2) return;
    object.staticName = ReadIdentRef(stream);
    if (v <= 5) {
        // These bytes are copied as stored, not read as words.
        stream.Read(object.keptBytes16.data(), 16);
        if (v == 3) stream.Read(object.keptBytes8.data(), 8);
        return;
    }
    if (v <= 10) {
        object.staticRefA.object = ReadObjectRef(stream);
        return;
    }
    object.staticRefB.object = ReadObjectRef(stream);
    object.staticRefC.object = ReadObjectRef(stream);
    object.staticRefD.object = ReadObjectRef(stream);
    object.staticWord = ReadInt32(stream);
}

void ResourceFile::ReadDynamicLightStaticTexture(Stream& stream, const DataType& type,
                                                 CDynamicLightStaticTexture& object) {
    // This is the same pattern one level deeper: the static part, which itself reads the base
    // part, comes first.
    ReadStaticTexture(stream, RequireAncestor(type, "CStaticTexture"), object);
    const uint32_t v = type.version;
    if (v == 0) ThrowFormat("Invalid CDynamicLightStaticTexture format ", v);
    object.dynamicWord = ReadInt32(stream);
}

void ResourceFile::ReadColorTexture(Stream& stream, const DataType& type, CColorTexture& object) {
    ReadBaseTexture(stream, RequireAncestor(type, "CBaseTexture"), object);
    object.colorRef = {};
    const uint32_t v = type.version;
    if (v <= 1) ThrowFormat("Invalid CColorTexture format ", v);
    // Here 0, not -1, means no object.
    const int32_t index = ReadInt32(stream);
    // A nonzero index is resolved by ObjectAt; otherwise colorRef stays empty.
    if (index != 0) object.colorRef.object = ObjectAt(index);
    ReadWords(stream, object.colorWords);
    // colorWords3 is present from version 3.
    if (v >= 3) ReadWords(stream, object.colorWords3);
}

void ResourceFile::ReadAnimTexture(Stream& stream, const DataType& type, CAnimTexture& object) {
    ReadBaseTexture(stream, RequireAncestor(type, "CBaseTexture"), object);
    const uint32_t v = type.version;
    if (v <= 1) ThrowFormat("Invalid CAnimTexture format ", v);
    // Two words follow the base part, in this order.
    object.frameCount = ReadInt32(stream);
    object.animWord = ReadInt32(stream);
}

}  // namespace lumenpull
