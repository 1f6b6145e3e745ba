/*
 * Presents a window to accessibility clients as a text box by wrapping the system's standard
 * object for its client area. ListingObject finds two oleacc functions, has one create the
 * standard object, wraps it and lets the other turn the wrapper into the value that WM_GETOBJECT
 * returns. The wrapper answers for role, value, name and children itself and forwards questions
 * such as state, place and focus. Reference counts rule both lifetimes: the wrapper owns one
 * reference to the standard object and gives it back when its own last one goes.
 */
#include "win32/listing_accessible.h"

#include <oleacc.h>

#include <atomic>
#include <new>

namespace toolkit::win32 {

namespace {

using CreateObject = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using FromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

// Named here, so that the program links neither oleacc nor its GUIDs.
constexpr GUID kIAccessible = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kIDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIOleWindow = {
    0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Clients name either the object itself or a child by number. As no children are reported, the
// questions answered here refuse everything but the object itself.
[[nodiscard]] bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The client's own object for all it does well (where it is, its state, focus, navigation), and
// a text box's role and value of its own.
class ListingAccessible final : public IAccessible, public IOleWindow {
public:
    // Takes over the caller's reference to `client` without adding one; Release gives it back.
    ListingAccessible(HWND hwnd, IAccessible* client) : hwnd_(hwnd), client_(client) {}
    ListingAccessible(const ListingAccessible&) = delete;
    ListingAccessible& operator=(const ListingAccessible&) = delete;

    // Both bases derive from IUnknown, and COM compares objects by that pointer, so IUnknown has
    // to come from the same base each time; here it is IAccessible. An unknown interface sets the
    // result to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualGUID(id, kIUnknown) || IsEqualGUID(id, kIDispatch) ||
            IsEqualGUID(id, kIAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (IsEqualGUID(id, kIOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries a reference that the caller must release.
        AddRef();
        return S_OK;
    }
    // The count is atomic, since COM clients may take and drop references on different threads.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = --references_;
        if (left == 0) {
            client_->Release();
            delete this;
        }
        return left;
    }

    // IDispatch is here only because IAccessible derives from it: no type information is offered,
    // and calls by name or number are refused.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return client_->get_accParent(parent);
    }
    // The text is one value with no parts, so the count is zero and get_accChild refuses each
    // request to match.
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        *child = nullptr;
        return E_INVALIDARG;
    }
    // A text box's name is its label's, never its text.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        *name = nullptr;
        // S_FALSE with a null string says that there is no name, which is not an error.
        return IsSelf(child) ? S_FALSE : E_INVALIDARG;
    }
    // Asks the window for its text at each call, so the value is never older than the question.
    // The string belongs to the caller, who frees it; on failure it stays null.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        *value = nullptr;
        if (!IsSelf(child)) {
            return E_INVALIDARG;
        }
        const auto length = static_cast<UINT>(::SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0));
        // The allocation adds room for a terminator: for 5 characters it holds 6, and WM_GETTEXT
        // is told 6, as its size counts the terminator.
        BSTR text = ::SysAllocStringLen(nullptr, length);
        if (text == nullptr) {
            return E_OUTOFMEMORY;
        }
        ::SendMessageW(hwnd_, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text));
        *value = text;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return client_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child)) {
            return E_INVALIDARG;
        }
        // The type tag tells the client that the role is a number rather than a string.
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    // State comes from the standard object, which reads it from the window.
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return client_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return client_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return client_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return client_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return client_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return client_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return client_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
        return client_->accSelect(how, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return client_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return client_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
        return client_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return client_->accDoDefaultAction(child);
    }
    // Name and value cannot be set through this object.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // Lets a client get from the accessible object back to its window, which is what IOleWindow is
    // offered for.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = hwnd_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

private:
    // Private, so that the object can be destroyed only through Release, never by a plain delete
    // or on the stack.
    ~ListingAccessible() = default;

    HWND hwnd_;
    IAccessible* client_;
    // Starts at one for the creator, which ListingObject drops once the object is handed over.
    std::atomic<ULONG> references_{1};
};

}  // namespace

LRESULT ListingObject(HWND hwnd, WPARAM flags) {
    // Loaded once, at the first request, and looked for in the system directory only. A failure is
    // remembered as well, so later calls return 0 without another try. The module is not freed, as
    // objects handed out still need its code.
    static const HMODULE oleacc =
        ::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (oleacc == nullptr) {
        return 0;
    }
    // Going through void* avoids the warning for casting one function type straight to another.
    const auto create = reinterpret_cast<CreateObject>(
        reinterpret_cast<void*>(::GetProcAddress(oleacc, "CreateStdAccessibleObject")));
    const auto fromObject = reinterpret_cast<FromObject>(
        reinterpret_cast<void*>(::GetProcAddress(oleacc, "LresultFromObject")));
    IAccessible* client = nullptr;
    // The tests run from left to right, so nothing is created unless both functions were found.
    if (create == nullptr || fromObject == nullptr ||
        FAILED(create(hwnd, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&client))) ||
        client == nullptr) {
        return 0;
    }
    // Allocation failure has to come back as null, since an exception must not leave a window
    // procedure. No wrapper then owns `client`, so it is released by hand.
    auto* object = new (std::nothrow) ListingAccessible(hwnd, client);
    if (object == nullptr) {
        client->Release();
        return 0;
    }
    const LRESULT result = fromObject(kIAccessible, flags, static_cast<IAccessible*>(object));
    // LresultFromObject holds its own reference when it succeeds. If it failed, this is the last
    // one, and the wrapper goes along with the standard object.
    object->Release();
    return result;
}

}  // namespace toolkit::win32
