/*
 * Core.h -- the Rml UI library: start-up and shutdown, the installed interfaces,
 * contexts, fonts and textures; includes every public header.
 *
 * Install the interfaces (Set*Interface) before Initialise; the library never owns them.
 * Shutdown releases the contexts, then their documents, then every compiled geometry and
 * texture through the still-installed render interface, and calls nothing afterwards.
 */
#pragma once

#include "Core/BaseXMLParser.h"
#include "Core/Box.h"
#include "Core/Colour.h"
#include "Core/ComputedValues.h"
#include "Core/Context.h"
#include "Core/DataModelHandle.h"
#include "Core/DataTypeRegister.h"
#include "Core/DataTypes.h"
#include "Core/DataVariable.h"
#include "Core/Decorator.h"
#include "Core/Dictionary.h"
#include "Core/Element.h"
#include "Core/ElementDocument.h"
#include "Core/ElementImage.h"
#include "Core/ElementInstancer.h"
#include "Core/ElementText.h"
#include "Core/ElementUtilities.h"
#include "Core/Event.h"
#include "Core/EventListener.h"
#include "Core/Factory.h"
#include "Core/FileInterface.h"
#include "Core/FontEffect.h"
#include "Core/FontEngineInterface.h"
#include "Core/FontMetrics.h"
#include "Core/Geometry.h"
#include "Core/GeometryUtilities.h"
#include "Core/ID.h"
#include "Core/Input.h"
#include "Core/Log.h"
#include "Core/Matrix4.h"
#include "Core/Property.h"
#include "Core/PropertyDefinition.h"
#include "Core/RenderInterface.h"
#include "Core/Stream.h"
#include "Core/StreamFile.h"
#include "Core/StreamMemory.h"
#include "Core/StringUtilities.h"
#include "Core/StyleSheetSpecification.h"
#include "Core/StyleTypes.h"
#include "Core/SystemInterface.h"
#include "Core/Texture.h"
#include "Core/Transform.h"
#include "Core/Tween.h"
#include "Core/Types.h"
#include "Core/Unit.h"
#include "Core/Variant.h"
#include "Core/Vector2.h"
#include "Core/Vertex.h"

namespace Rml {

void SetSystemInterface(SystemInterface *system_interface);
SystemInterface *GetSystemInterface();
void SetRenderInterface(RenderInterface *render_interface);
RenderInterface *GetRenderInterface();
void SetFileInterface(FileInterface *file_interface);
FileInterface *GetFileInterface();
void SetFontEngineInterface(FontEngineInterface *font_interface);
FontEngineInterface *GetFontEngineInterface();

/* Starts the library (built-in properties, default interfaces where none is installed).
 * True on success; a second call does nothing. */
bool Initialise();
/* Releases contexts, documents, geometry and textures; nothing is called afterwards. */
void Shutdown();
String GetVersion();

/* A new context; null (logged) when the name is taken or the library is not started. */
Context *CreateContext(const String &name, Vector2i dimensions, RenderInterface *render_interface = nullptr);
bool RemoveContext(const String &name);
Context *GetContext(const String &name);
Context *GetContext(int index);
int GetNumContexts();

/* Forwards to the font engine. */
bool LoadFontFace(const String &file_path, bool fallback_face = false,
                  Style::FontWeight weight = Style::FontWeight::Auto);
bool LoadFontFace(const byte *data, int data_size, const String &font_family, Style::FontStyle style,
                  Style::FontWeight weight = Style::FontWeight::Auto, bool fallback_face = false);

/* Drops a source from the texture store: every texture of it loads again through the
 * render interface at its next use. */
void ReleaseTexture(const String &source);
/* Drops every texture of the store. */
void ReleaseTextures();
/* Releases every compiled geometry (compiled again at the next draw). */
void ReleaseCompiledGeometry();
/* Has the font engine release its faces. */
void ReleaseFontResources();

} // namespace Rml
