/*
 * Wraps the generated resource table: a lookup by key that zeroes size and refuses a null or empty
 * key first, and key access by index with a bounds check.
 */
#include "resources/EmbeddedAssets.h"

#include <ZeqGritBinaryData.h>

namespace zeqgrit
{
const char* findEmbeddedAsset (const char* key, int& size)
{
    size = 0;

    if (key == nullptr || *key == 0)
        return nullptr;

    return ZeqGritBinaryData::getNamedResource (key, size);
}

int getNumEmbeddedAssets()
{
    return ZeqGritBinaryData::namedResourceListSize;
}

const char* getEmbeddedAssetKey (int index)
{
    if (index < 0 || index >= ZeqGritBinaryData::namedResourceListSize)
        return nullptr;

    return ZeqGritBinaryData::namedResourceList[index];
}
} // namespace zeqgrit
