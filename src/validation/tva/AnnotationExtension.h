// Extension data of version 0.5 annotations: the interface an extension data type implements and the
// declaration that names it in a document's "extensions" list.
//
// An extension is declared once per data type (an AnnotationExtensionAttribute value, usually a static
// constant beside the type). Its list entry is the provider, a colon, the name, "#" and the version:
// "tessel:navigation#1.2.0". The toolbox neither reads nor writes extension data itself; these types
// exist so that tools sharing this component can. Plain values; no thread affinity.
#pragma once

#include "validation/tva/JsonValue.h"
#include "validation/tva/Version.h"

#include <string>
#include <typeindex>

namespace Tessel::Vela::Tva {

class IAnnotationExtension {
public:
    virtual ~IAnnotationExtension() = default;
    // The data to store with the annotation.
    virtual JsonValue Export() const = 0;
    // Takes back data that Export produced (possibly by an older compatible version).
    virtual void Import(const JsonValue& data) = 0;
};

struct AnnotationExtensionAttribute {
    std::string Provider;
    std::string Name;
    Tva::Version Version;               // major.minor.build
    Tva::Version MinCompatibleVersion;  // major.minor
    std::type_index DataType = typeid(void);

    // "provider:name#major.minor.build", the entry of the document's "extensions" list.
    std::string ListEntry() const { return Provider + ":" + Name + "#" + Version.ToString(); }
};

}  // namespace Tessel::Vela::Tva
