#pragma once
// The object serializer: a tree of report objects to the library's XML and back. Each object is one
// element named after its class, its published properties are attributes (nested objects as dotted
// names: Font.Name, Frame.Typ), its children are child elements. Object references are written as
// names and resolved after the whole tree is read; data that is not published travels as PropData,
// the hexadecimal bytes of the component stream. Reading never stops at a bad attribute or an unknown
// class: the messages are collected in Errors and the rest of the tree loads.

#include "core/xml/vekXML.h"
#include "rtl/ComponentStream.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vekora {

class TvekComponent;

// Asked for the object a component inherits from (nil when none).
using TvekGetAncestorEvent = std::function<void(const QString& ComponentName, TPersistent*& Ancestor)>;

// A reference read before the object it names exists.
class TvekFixupItem : public TObject {
    VEK_CLASS(TvekFixupItem, TObject)
public:
    TvekFixupItem() = default;
    TvekFixupItem(TPersistent* AObj, const TPropInfo* APropInfo, const QString& AValue)
        : Obj(AObj), PropInfo(APropInfo), Value(AValue) {}

    TPersistent* Obj = nullptr;
    const TPropInfo* PropInfo = nullptr;
    QString Value;
};

// An object's text ("ClassName attributes") split once, for the many objects read from the same text.
struct TvekXMLObjectText {
    QString Text;
    QString ClassName;
    struct TAttribute {
        QString Name, Value;
        bool Plain = false;  // names a property of the object's own class
        bool IsText = false; // "Text": a text object's lines
        // The property, found when an object of that class was first read (for a dotted name, the
        // last name's property on the object the path reaches).
        mutable TClass ResolvedFor = nullptr;
        mutable const TPropInfo* Prop = nullptr;
        // A dotted name: the object properties that lead to Prop's object, each with the class that
        // object had when the path was found. Empty Path with ResolvedFor set: not a plain path, read
        // the slow way.
        struct THop {
            const TPropInfo* Prop;
            TClass Class;
        };
        mutable std::vector<THop> Path;
        // Whether Path equals the path of the attribute before, as both were found for SameAsBeforeFor
        // (nil: not known; finding either path again forgets it).
        mutable TClass SameAsBeforeFor = nullptr;
        mutable bool SameAsBefore = false;
        // Value converted once for Prop, as the property takes it (none when that conversion fails).
        enum TConverted : quint8 { cvNone, cvFloat, cvOrdinal, cvBoolean, cvString };
        mutable TConverted Converted = cvNone;
        mutable double Float = 0;
        mutable qint64 Ordinal = 0;
        // IsText: Value unescaped (documents of the current format), made when first needed; cvString:
        // Value unescaped for a string property.
        mutable bool TextDecoded = false;
        mutable QString DecodedText;
    };
    std::vector<TAttribute> Attributes; // in order
    bool Split = false;                 // the attributes read to the text's end; else the text is read whole
    mutable TClass Class = nullptr;     // ClassName's class, found when the first object was read
};

class TvekXMLSerializer : public TObject {
    VEK_CLASS(TvekXMLSerializer, TObject)
public:
    explicit TvekXMLSerializer(TStream* Stream);
    ~TvekXMLSerializer() override;

    // The attributes of one object (each with a leading blank), names prefixed by Add; "" for nil.
    QString ObjToXML(TPersistent* Obj, const QString& Add = QString(), TPersistent* Ancestor = nullptr);
    // Applies an attribute string to an object; failures go to Errors. References wait for
    // FixupReferences.
    void XMLToObj(const QString& S, TPersistent* Obj);

    // Reads a tree into Root: from Stream when XMLItem is nil, else from that item. Invalid XML raises
    // TvekInvalidXMLException.
    void ReadRootComponent(TvekComponent* Root, TvekXMLItem* XMLItem = nullptr);
    // Writes Root (and its subtree when SaveChildren) as a document to Stream, or into XMLItem.
    void WriteRootComponent(TvekComponent* Root, bool SaveChildren = true, TvekXMLItem* XMLItem = nullptr,
                            bool Streaming = false);
    // As ReadRootComponent(Root, XMLItem) for an element without children whose class name and
    // attributes Text holds split (PrepareComponentStr of them), read without parsing them again.
    void ReadRootComponent(TvekComponent* Root, TvekXMLItem* XMLItem, const TvekXMLObjectText& Text);
    // One element read from Stream at its position, made into a new object owned by Root.
    TvekComponent* ReadComponent(TvekComponent* Root);
    // "<" + WriteComponentStr + "/>" to Stream, UTF-8, no line break.
    void WriteComponent(TvekComponent* Obj);
    // "ClassName attributes" to a new object owned by Root; nil for a blank text. An unknown class
    // raises EClassNotFound.
    TvekComponent* ReadComponentStr(TvekComponent* Root, const QString& S, bool DontFixup = false);
    // Splits S, a text for ReadComponentStr, into its class name and attributes.
    static TvekXMLObjectText PrepareComponentStr(const QString& S);
    // Reads Base.Text + " " + More as ReadComponentStr does, without parsing Base's attributes again.
    // Parent, one of Root's objects, is the object's parent from the start when it has Root's font (else
    // Root is, and the caller places the object).
    TvekComponent* ReadComponentStr(TvekComponent* Root, const TvekXMLObjectText& Base, const QString& More,
                                    TvekComponent* Parent = nullptr);
    // The class name followed by ObjToXML (no Name).
    QString WriteComponentStr(TvekComponent* Obj);
    // Applies an attribute string to any persistent object and resolves its references at once.
    void ReadPersistentStr(TvekComponent* Root, TPersistent* Obj, const QString& S);
    // Gives Dest what writing Source (without children, default values included) and reading it back
    // into Dest would give, without making or parsing the text: references by name among Owner's
    // objects, failures in Errors, Dest's Loaded at the end.
    void CopyRootComponent(TvekComponent* Source, TvekComponent* Dest);

    // Appends copies of the pending references to FixList.
    void CopyFixupList(std::vector<std::unique_ptr<TvekFixupItem>>* FixList) const;
    void FixupReferences();
    void ClearFixups();
    // Forgets the pending references of the objects in Objects (a collection about to free its items).
    void DropFixupsOf(const QSet<const TPersistent*>& Objects);

    TStrings* Errors() const { return FErrors.get(); }
    TvekComponent* Owner() const { return FOwner; }
    void SetOwner(TvekComponent* Value) { FOwner = Value; }
    TStream* Stream() const { return FStream; }
    bool SerializeDefaultValues() const { return FSerializeDefaultValues; }
    void SetSerializeDefaultValues(bool Value) { FSerializeDefaultValues = Value; }
    bool OldFormat() const { return FOldFormat; }
    void SetOldFormat(bool Value) { FOldFormat = Value; }
    TvekGetAncestorEvent OnGetAncestor;

private:
    TClass FindRegisteredClass(const QString& AName);
    void AddError(const QString& Message);
    // Loaded lists the objects read, in order; Read holds them for lookup.
    void ReadTree(TvekXMLItem* Item, TvekComponent* Parent, TvekComponent* Root,
                  std::vector<TvekComponent*>& Loaded, QSet<TComponent*>& Read, int Depth);
    void WriteTree(TvekComponent* Obj, TvekXMLItem* Item, bool IsRoot, bool SaveChildren, bool Streaming);
    QString WriteProps(TPersistent* Obj, const QString& Add, TPersistent* Ancestor, int Depth);
    // The attribute value WriteProps writes for P of Obj (Owner names references); false when it writes
    // none. Properties holding persistent objects other than components are the caller's.
    bool StoredValue(TPersistent* Obj, const TPropInfo* P, TPersistent* Ancestor, TvekComponent* Owner,
                     QString& Value);
    void CopyProps(TPersistent* Source, TPersistent* Dest, TPersistent* DestRoot, TvekComponent* SourceOwner,
                   int Depth);
    void ApplyAttribute(TPersistent* Obj, const QString& Name, const QString& Value);
    // Finds the path of a dotted attribute of Base for Obj's class (none when it is not a plain chain
    // of object properties ending in a property ApplyAttribute would set the usual way).
    void ResolvePath(TvekComponent* Obj, const TvekXMLObjectText::TAttribute& A, bool Convert = true);
    // The object A's path reaches from Obj; nil when an object on the way is not of the class the path
    // was found with.
    static TPersistent* FollowPath(TPersistent* Obj, const TvekXMLObjectText::TAttribute& A);
    // Applies a one-letter attribute of a printed object (its bounds, a text object's lines); false, with
    // nothing done, for a letter that names none of them.
    bool ApplyLetterAttribute(TvekComponent* Obj, char16_t Letter, QStringView Value);
    // A text object's lines as the document stores them, unescaped.
    QString DocumentText(QStringView Value) const;
    // Base's attributes set on Obj (of class Class) as XMLToObj would set them; a text object's lines
    // that end Base are left out when TextReplaced (what follows replaces them).
    void ApplyPrepared(TvekComponent* Obj, TClass Class, const TvekXMLObjectText& Base, bool TextReplaced);
    // The value set into property P of Target, converted for the property's type.
    void ApplyProperty(TPersistent* Target, const TPropInfo* P, const QString& Value);
    // ApplyAttribute with its failure added to Errors.
    void SafeApplyAttribute(TPersistent* Obj, const QString& Name, const QString& Value);
    void ReadPropData(TPersistent* Obj, TPersistent* Target, const QString& Value);
    QByteArray DefinedData(TPersistent* Obj);

    std::unique_ptr<TStringList> FErrors;
    std::vector<std::unique_ptr<TvekFixupItem>> FFixups;
    TvekComponent* FOwner = nullptr;
    std::unique_ptr<TMemoryStream> FPropDataStream;
    std::unique_ptr<TReader> FReader; // reads PropData from FPropDataStream
    bool FSerializeDefaultValues = false;
    TStream* FStream;
    bool FOldFormat = false;
    // By upper-case name. A serializer meets a few classes and many are made for a moment (one per
    // rebuilt page, per Assign): a list costs nothing to start, where a hash's first entry is dear.
    std::vector<std::pair<QString, TClass>> FClassCache;
    // The paths of dotted names that printed objects carry beside their copy's text (Highlight.Active),
    // by class and name; the values differ from object to object.
    // A deque: a path found stays where it is while more are added.
    struct TMorePath {
        TClass Class = nullptr;
        TvekXMLObjectText::TAttribute Path;
    };
    std::deque<TMorePath> FMorePaths;
};

} // namespace vekora
