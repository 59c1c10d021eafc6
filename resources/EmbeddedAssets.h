#pragma once

namespace zeqgrit
{
/** The bytes of the embedded resource whose key has the same hash as key (h = h * 31 + byte,
    bytes taken as signed chars, modulo 2^32), with their count written to size. Only the hash
    is compared, as in the generated table. A null or empty key, or a hash that no entry has,
    gives nullptr and size 0. */
const char* findEmbeddedAsset (const char* key, int& size);

/** The number of entries in the resource table, and the key of entry i (nullptr out of range),
    in the table's stored order. */
int getNumEmbeddedAssets();
const char* getEmbeddedAssetKey (int index);
} // namespace zeqgrit
