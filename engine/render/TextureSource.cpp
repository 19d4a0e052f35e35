// The texture source in use.
#include "engine/render/TextureSource.h"

namespace Kestra {

namespace {
TextureSource* installed = nullptr;
}  // namespace

TextureSource* TextureSource::current()
{
    return installed;
}

void TextureSource::setCurrent(TextureSource* source)
{
    installed = source;
}

}  // namespace Kestra
