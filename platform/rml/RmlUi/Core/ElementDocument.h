/*
 * ElementDocument.h -- the root element of a loaded document (tag "body"). A new document
 * starts hidden. Show makes it visible at once and focuses its "autofocus" element; Hide
 * hides it and takes focus out of it; Close hides it and detaches it from updates and
 * drawing at once, while its elements stay alive (for events still being dispatched)
 * until the context releases unloaded documents.
 */
#pragma once

#include "Element.h"

namespace Rml {

struct DocumentHeader;

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };

class ElementDocument : public Element {
public:
    explicit ElementDocument(const String &tag);
    ~ElementDocument() override;

    Context *GetContext() const { return context; }
    const String &GetTitle() const { return title; }
    void SetTitle(const String &title);
    const String &GetSourceURL() const { return source_url; }

    /* Makes the document visible (updated at once, so IsVisible is true on return) and
     * focuses: Auto the first element with an "autofocus" attribute, else the document;
     * Document the document; Keep what it had; None nothing. Modal keeps focus inside. */
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto);
    /* visibility: hidden at once; focus leaves (blur to the old focus chain). */
    void Hide();
    /* Hidden and out of update and drawing at once; freed by the context later. */
    void Close();
    bool IsModal() const { return modal; }

    /* Style (with animation and transition starts) and layout, now. */
    void UpdateDocument();

    /* Creates an element or text node owned by nobody yet (append it somewhere). */
    ElementPtr CreateElement(const String &name);
    ElementPtr CreateTextNode(const String &text);

protected:
    void ProcessDefaultAction(Event &event) override;
    void OnResize() override;

private:
    friend class Context;
    friend class ContextInternal;
    friend class Element;
    friend class ElementInternal;
    friend class DocumentBuilder;

    Context *context = nullptr;
    String title;
    String source_url;
    bool modal = false;
    bool closed = false;
    UniquePtr<DocumentHeader> header;
};

} // namespace Rml
