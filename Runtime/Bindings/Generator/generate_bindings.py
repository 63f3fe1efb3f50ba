#!/usr/bin/env python3
"""Generates the mechanical half of the scripting API from the signature tables.

Input: Tables/Classes.tsv (how each managed class is declared) and one table per
exporter (Tables/Export*Bindings.tsv), each row one internal call; a row may be
a stub, which raises when called.

Output (below the build folder given by --output-root):
  Runtime/Bindings/Generated/Cs/<Exporter>.cs
                            the [MethodImpl(InternalCall)] extern members of the
                            engine assembly, plus the public forwarders of
                            INTERNAL_get_/INTERNAL_set_ pairs and INTERNAL_CALL_
                            methods whose types are known
  Runtime/Bindings/Generated/Native/BindingTables<N>.cpp
                            per core-registered exporter the native name and
                            function tables, a raising native for every stub
                            row, and the exporter; exporters spread over a few
                            files
  Runtime/<Owner>/Generated/<Exporter>.h
                            the prototypes of the exporter's built natives (and
                            the exporter itself when a module runs it), which
                            the hand-written binding files of its owner folder
                            include so a signature that drifted from its table
                            fails to link; one header per exporter, so an edit
                            of one table recompiles only that exporter's files
  Runtime/<Owner>/Generated/<Exporter>.cpp
                            the tables of an exporter compiled into a library
                            of its own ("library")
  Runtime/Bindings/Generated/BindingsManifest.txt
                            every registered name with its status, for the
                            conformance test

Directives of a table:
  registration module       a module's internal-call callback runs the exporter
                            instead of the core registration table, so it has
                            external linkage and its header declares it
  library <target>          the exporter's tables compile into that module's
                            library, which then links without the other tables
  folder <Folder>           the Runtime folder that owns the exporter's natives;
                            without it, the folder of its library, else Bindings

--list-outputs prints the headers ("header <path>") and the library tables
("native <target> <path>") the tables make, for the build's configure step.

Only files whose content changed are rewritten, so an edit of one table rebuilds
the C# assembly, its exporter's header and one native file.
"""

import argparse
import os
import re
import sys

KINDS = ("prop_get", "prop_set", "struct_get", "struct_set", "internal_call", "method", "ctor")
STATUSES = ("built", "stub", "external")

# Value structures that travel by address, with their native layout twins.
VALUE_STRUCTS = {
    "Vector2": "Vector2fIcall",
    "Vector3": "Vector3f",
    "Vector4": "Vector4f",
    "Quaternion": "Quaternionf",
    "Matrix4x4": "Matrix4x4f",
    "Color": "ColorRGBAf",
    "Color32": "ColorRGBA32",
    "Rect": "Rectf",
    "Bounds": "AABB",
    "RenderBuffer": "ScriptingRenderBuffer",
    "RenderTargetIdentifier": "MonoRenderTargetIdentifier",
    "Touch": "ScriptingTouch",
    "AccelerationEvent": "ScriptingAccelerationEvent",
    "LocationInfo": "ScriptingLocationInfo",
    "Ray": "Ray",
    "Hash128": "Hash128",
    "SphericalHarmonicsL2": "SphericalHarmonicsL2",
    "RaycastHit": "ScriptingRaycastHit",
    "AudioConfiguration": "AudioConfigurationScripting",
    "JointMotor": "JointMotor",
    "JointLimits": "JointLimits",
    "JointSpring": "JointSpring",
    "SoftJointLimit": "SoftJointLimit",
    "SoftJointLimitSpring": "SoftJointLimitSpring",
    "JointDrive": "JointDrive",
    "WheelFrictionCurve": "WheelFrictionCurve",
    "WheelHit": "ScriptingWheelHit",
    "Resolution": "ScriptingResolution",
    "Internal_DrawMeshTRArguments": "ScriptingDrawMeshTRArguments",
    "Internal_DrawMeshMatrixArguments": "ScriptingDrawMeshMatrixArguments",
    "Internal_DrawArguments": "MonoInternal_DrawArguments",
    "Internal_DrawWithTextSelectionArguments": "MonoInternal_DrawWithTextSelectionArguments",
    "Internal_DrawTextureArguments": "ScriptingDrawTextureArguments",
    "CharacterInfo": "ScriptingCharacterInfo",
    "InternalEmitParticleArguments": "MonoInternalEmitParticleArguments",
    "ParticleSystem.Particle": "ParticleSystemParticle",
    "RaycastHit2D": "ScriptingRaycastHit2D",
    "JointMotor2D": "JointMotor2D",
    "JointAngleLimits2D": "JointAngleLimits2D",
    "JointTranslationLimits2D": "JointTranslationLimits2D",
    "JointSuspension2D": "JointSuspension2D",
    "NetworkViewID": "NetworkViewID",
    "NavMeshHit": "NavMeshHit",
    "OffMeshLinkData": "OffMeshLinkData",
    "AnimatorStateInfo": "AnimatorStateInfo",
    "AnimatorTransitionInfo": "AnimatorTransitionInfo",
    "MatchTargetWeightMask": "MatchTargetWeightMask",
    "HumanDescription": "ScriptingHumanDescription",
    "TreeInstance": "TreeInstance",
    "Keyframe": "KeyframeTpl<float>",
}
PLAIN = {
    "void": "void",
    "bool": "ScriptingBool",
    "int": "int",
    "uint": "unsigned int",
    "short": "short",
    "ushort": "unsigned short",
    "byte": "unsigned char",
    "sbyte": "signed char",
    "long": "int64_t",
    "ulong": "uint64_t",
    "float": "float",
    "double": "double",
    # A UTF-16 unit.
    "char": "unsigned short",
    "IntPtr": "void*",
}


# Libraries defined in a folder of another name.
LIBRARY_FOLDERS = {
    "ParticlesLegacy": "Particles",
    "TerrainRendering": "Terrain",
    "TransportScripting": "Transport",
}


class TableError(Exception):
    pass


def fail(where, message):
    raise TableError("%s: %s" % (where, message))


def kind_of(member):
    if member == ".ctor":
        return "ctor"
    for prefix, kind in (("INTERNAL_CALL_", "internal_call"), ("INTERNAL_get_", "struct_get"),
                         ("INTERNAL_set_", "struct_set"), ("get_", "prop_get"), ("set_", "prop_set")):
        if member.startswith(prefix):
            return kind
    return "method"


class Param:
    def __init__(self, text, where):
        parts = text.split(":")
        if len(parts) < 2 or len(parts) > 3:
            fail(where, "parameter '%s' is not name:type[:ref|out]" % text)
        self.name, self.type = parts[0], parts[1]
        self.mode = parts[2] if len(parts) == 3 else ""
        # link: the managed object a creating call ties to its new native object.
        if self.mode not in ("", "ref", "out", "link"):
            fail(where, "parameter '%s' has mode '%s'" % (text, self.mode))
        if not re.match(r"^[A-Za-z_]\w*$", self.name):
            fail(where, "parameter name '%s'" % self.name)


class Row:
    def __init__(self, fields, where, classes):
        if len(fields) != 9:
            fail(where, "expected 9 columns, found %d" % len(fields))
        (order, self.cls, self.member, self.kind, static, self.receiver, params, self.result,
         self.status) = fields
        self.where = where
        self.order = int(order)
        if self.cls not in classes:
            fail(where, "class %s is not in Classes.tsv" % self.cls)
        if self.kind not in KINDS or self.kind != kind_of(self.member):
            fail(where, "kind %s does not match the member name %s" % (self.kind, self.member))
        if static not in ("static", "instance"):
            fail(where, "static column must be static or instance")
        self.static = static == "static"
        # obj: a plain managed object the native does not use; val: the address
        # of the value structure an instance member of a struct is called on.
        if self.receiver not in ("-", "ro", "self", "ptr", "obj", "val"):
            fail(where, "receiver holder '%s'" % self.receiver)
        if self.static != (self.receiver == "-"):
            fail(where, "a static call has no receiver and an instance call has one")
        if self.status not in STATUSES:
            fail(where, "status '%s'" % self.status)
        self.typed = params != "?" and self.result != "?"
        if self.status == "built" and not self.typed:
            fail(where, "a built call needs its parameter and result types")
        self.params = []
        if params not in ("?", "-", ""):
            # Commas inside brackets belong to a multi-dimensional array type (float[,]).
            self.params = [Param(p.strip(), where) for p in re.split(r",(?![^\[]*\])", params)]

    @property
    def full_name(self):
        return "%s::%s" % (self.cls, self.member)

    @property
    def short_class(self):
        # The class's last name component, nested classes joined by "_".
        return self.cls.split(".")[-1].replace("/", "_")

    @property
    def native_name(self):
        m = self.member
        if m.startswith("get_"):
            return "%s_Get_Custom_Prop%s" % (self.short_class, m[4].upper() + m[5:])
        if m.startswith("set_"):
            return "%s_Set_Custom_Prop%s" % (self.short_class, m[4].upper() + m[5:])
        if m == ".ctor":
            return "%s_CUSTOM_%s" % (self.short_class, self.cls.split(".")[-1].split("/")[-1])
        return "%s_CUSTOM_%s" % (self.short_class, m)


def read_tsv(path):
    rows = []
    directives = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#!"):
                parts = line[2:].strip().split("\t")
                directives[parts[0]] = parts[1:]
                continue
            if not line.strip() or line.startswith("#"):
                continue
            rows.append(("%s:%d" % (os.path.basename(path), number), line.split("\t")))
    return directives, rows


class ManagedClass:
    def __init__(self, name, decl, base, native):
        self.name, self.decl, self.base, self.native = name, decl, base, native
        head, _, nested = name.partition("/")
        self.namespace, _, self.outer = head.rpartition(".")
        self.nested = nested

    @property
    def is_struct(self):
        return self.decl in ("struct", "hand-struct") or bool(self.nested)


def read_classes(path):
    classes = {}
    _, rows = read_tsv(path)
    for where, fields in rows:
        if len(fields) != 4:
            fail(where, "expected 4 columns")
        if fields[1] not in ("hand-class", "hand-struct", "hand-ptr", "class", "struct", "static", "ptr", "enum"):
            fail(where, "declaration '%s'" % fields[1])
        classes[fields[0]] = ManagedClass(*fields)
    return classes


class Exporter:
    def __init__(self, path, classes):
        self.name = os.path.basename(path)[:-4]
        directives, rows = read_tsv(path)
        form = directives.get("form", ["direct"])
        self.form = form[0]
        self.table = form[1] if len(form) > 1 else None
        # "module": not in the core registration table; a module's internal-call
        # callback runs the exporter, which therefore has external linkage.
        registration = directives.get("registration", ["core"])[0]
        if registration not in ("core", "module"):
            fail(path, "registration '%s'" % registration)
        self.by_module = registration == "module"
        # "library <name>": the exporter's natives compile into that module's
        # library (Native/<Exporter>.cpp), so the module links without the rest.
        self.library = directives.get("library", [None])[0]
        if self.library is not None and not self.by_module:
            fail(path, "only a module's exporter compiles into a library of its own")
        # The folder whose binding files define the natives: their header goes
        # there, so those files include nothing of a layer above them.
        folder = directives.get("folder", [None])[0]
        if folder is None and self.library is not None:
            folder = LIBRARY_FOLDERS.get(self.library, self.library)
        self.folder = folder or "Bindings"
        if not re.match(r"^[A-Za-z]\w*(/[A-Za-z]\w*)*$", self.folder):
            fail(path, "folder '%s'" % self.folder)
        self.rows = [Row(fields, where, classes) for where, fields in rows]
        for index, row in enumerate(self.rows, 1):
            if row.order != index:
                fail(row.where, "order %d where %d was expected" % (row.order, index))
        names = set()
        for row in self.rows:
            if row.full_name in names:
                fail(row.where, "%s appears twice" % row.full_name)
            names.add(row.full_name)


# --- C#

def cs_type(t):
    return t


def cs_param(p):
    mode = p.mode if p.mode in ("ref", "out") else ""
    return ("%s %s %s" % (mode, cs_type(p.type), p.name)).strip()


def struct_result(row):
    return row.result.split("[")[0] in VALUE_STRUCTS and not row.result.endswith("[]")


def receiver_cs(row, classes):
    cls = classes[row.cls]
    return "%s self" % (cls.nested or cls.outer)


def extern_params(row, classes):
    """The extern's C# parameter list, with the receiver first for INTERNAL_ forms."""
    params = [cs_param(p) for p in row.params]
    if struct_result(row) and row.kind in ("method", "internal_call"):
        params.append("out %s value" % row.result)
    return params


def member_visibility(name):
    """Plumbing (Internal_ names and the like) stays inside the assembly; the rest is API."""
    if name.startswith("Internal_") or name.endswith("Internal") or name.endswith("_Auto") or name.endswith("Impl"):
        return "internal"
    return "public"


def cs_members(row, classes, rows_by_member):
    """Lines of C# for one row (without the class wrapper)."""
    attr = "[MethodImpl(MethodImplOptions.InternalCall)]"
    static = "static " if row.static else ""
    lines = []
    if row.kind == "ctor":
        cls = classes[row.cls]
        params = ", ".join(cs_param(p) for p in row.params)
        lines.append("%s public extern %s(%s);" % (attr, cls.nested or cls.outer, params))
        return lines
    if row.kind in ("prop_get", "prop_set"):
        prop = row.member[4:]
        getter = rows_by_member.get("get_" + prop)
        setter = rows_by_member.get("set_" + prop)
        # The pair becomes one property; it is written at its getter (or at the
        # setter when the property has no getter).
        if row.kind == "prop_set" and getter is not None:
            return lines
        if row.typed:
            ptype = row.result if row.kind == "prop_get" else row.params[-1].type
        else:
            ptype = "object"
        lines.append("%s %sextern %s %s" % (member_visibility(prop), static, ptype, prop))
        lines.append("{")
        if getter is not None:
            lines.append("    %s get;" % attr)
        if setter is not None:
            lines.append("    %s set;" % attr)
        lines.append("}")
        return lines
    visibility = member_visibility(row.member) + " " if row.kind == "method" and row.typed else ""
    # The life-cycle calls of a class owning a native object belong to its
    # constructor and finalizer: a script calling them again would leak or free
    # the object under its own feet.
    if row.member in ("Init", "Cleanup") and classes[row.cls].decl in ("ptr", "hand-ptr") and visibility:
        visibility = "internal "
    if not row.typed:
        lines.append("%s %sextern void %s();" % (attr, static, row.member))
        return lines
    result = "void" if struct_result(row) else row.result
    if row.kind in ("struct_get", "struct_set"):
        visibility = ""
        result = "void"
    if row.member in ("ToString", "GetHashCode", "Equals") and not row.static:
        visibility = "public override "
    lines.append("%s %s%sextern %s %s(%s);" % (attr, visibility, static, result, row.member,
                                                 ", ".join(extern_params(row, classes))))
    return lines


def cs_forwarders(exporter, classes, cls_name, rows):
    """Public properties over INTERNAL_get_/set_ pairs and methods over INTERNAL_CALL_."""
    lines = []
    by_member = {r.member: r for r in rows}
    for row in rows:
        if not row.typed or row.status == "external":
            continue
        if row.kind == "struct_get" or (row.kind == "struct_set" and "INTERNAL_get_" + row.member[13:] not in by_member):
            prop = row.member[13:]
            getter = by_member.get("INTERNAL_get_" + prop)
            setter = by_member.get("INTERNAL_set_" + prop)
            typed = [r for r in (getter, setter) if r is not None and r.typed]
            if len(typed) != len([r for r in (getter, setter) if r is not None]):
                continue
            value = getter.params[-1].type if getter is not None else setter.params[-1].type
            static = "static " if row.static else ""
            lines.append("public %s%s %s" % (static, value, prop))
            lines.append("{")
            if getter is not None:
                lines.append("    get { %s value; INTERNAL_get_%s(out value); return value; }" % (value, prop))
            if setter is not None:
                lines.append("    set { INTERNAL_set_%s(ref value); }" % prop)
            lines.append("}")
        elif row.kind == "internal_call":
            name = row.member[len("INTERNAL_CALL_"):]
            # A constructor's internal call (named after its class) is called by
            # the hand-written constructor: no method may take the class's name.
            if name == row.cls.split(".")[-1]:
                continue
            args = row.params
            has_self = len(args) > 0 and args[0].name == "self"
            public_params = [p for p in args[1 if has_self else 0:]]
            decl = ", ".join("%s %s" % (p.type, p.name) if p.mode == "ref" else cs_param(p) for p in public_params)
            call = (["this"] if has_self else []) + ["%s %s" % (p.mode or "", p.name) if p.mode else p.name for p in public_params]
            static = "" if has_self else "static "
            visibility = member_visibility(name)
            if struct_result(row):
                lines.append("%s %s%s %s(%s)" % (visibility, static, row.result, name, decl))
                lines.append("{")
                lines.append("    %s value; %s(%s); return value;" % (row.result, row.member, ", ".join([c.strip() for c in call] + ["out value"])))
                lines.append("}")
            else:
                ret = "" if row.result == "void" else "return "
                lines.append("%s %s%s %s(%s)" % (visibility, static, row.result, name, decl))
                lines.append("{")
                lines.append("    %s%s(%s);" % (ret, row.member, ", ".join(c.strip() for c in call)))
                lines.append("}")
    return lines


def generate_cs(exporter, classes):
    out = ["// Generated from %s.tsv: do not edit." % exporter.name,
           "#pragma warning disable 108, 114, 626, 824",
           "using System;",
           "using System.Collections;",
           "using System.Collections.Generic;",
           "using System.Runtime.CompilerServices;",
           "using System.Runtime.InteropServices;",
           ""]
    grouped = {}
    for row in exporter.rows:
        if row.status == "external":
            continue
        grouped.setdefault(row.cls, []).append(row)
    for cls_name, rows in grouped.items():
        cls = classes[cls_name]
        by_member = {r.member: r for r in rows}
        body = ["internal IntPtr m_Ptr;"] if cls.decl == "ptr" else []
        for row in rows:
            body += cs_members(row, classes, by_member)
        body += cs_forwarders(exporter, classes, cls_name, rows)
        out.append("namespace %s" % cls.namespace)
        out.append("{")
        indent = "    "
        if cls.nested:
            out.append(indent + "partial class %s" % cls.outer)
            out.append(indent + "{")
            indent += "    "
            out.append(indent + "public partial struct %s" % cls.nested)
        else:
            out.append(indent + declaration(cls))
        out.append(indent + "{")
        for line in body:
            out.append(indent + "    " + line)
        out.append(indent + "}")
        if cls.nested:
            out.append("    }")
        out.append("}")
        out.append("")
    return "\n".join(out)


def declaration(cls):
    if cls.decl in ("hand-class", "hand-ptr"):
        return "partial class %s" % cls.outer
    if cls.decl == "hand-struct":
        return "partial struct %s" % cls.outer
    if cls.decl == "struct":
        return "[StructLayout(LayoutKind.Sequential)] public partial struct %s" % cls.outer
    if cls.decl == "class":
        return "public partial class %s : %s" % (cls.outer, cls.base if cls.base != "-" else "Object")
    if cls.decl == "ptr":
        return "[StructLayout(LayoutKind.Sequential)] public partial class %s" % cls.outer
    return "public sealed partial class %s" % cls.outer


# --- C++

def cpp_type(t, mode, classes, is_result):
    base = t
    # A value structure named with its namespace (Rendering.SphericalHarmonicsL2).
    if "." in base and base.rsplit(".", 1)[1] in VALUE_STRUCTS:
        base = base.rsplit(".", 1)[1]
    if mode in ("ref", "out"):
        if base == "string":
            return "MonoString**"
        if base in VALUE_STRUCTS:
            return "%s&" % VALUE_STRUCTS[base]
        if base in PLAIN:
            return "%s*" % PLAIN[base]
        return "MonoObject**"
    if base in PLAIN:
        return PLAIN[base]
    if base == "string":
        return "MonoString*" if is_result else "ICallString"
    if base.endswith("[]"):
        return "MonoArray*"
    if base in VALUE_STRUCTS:
        return "%s" % VALUE_STRUCTS[base]
    cls = classes.get("VezodEngine." + base) or classes.get(base)
    if cls is not None and cls.decl == "enum":
        return "int"
    if mode == "link" and cls is not None and cls.native != "-":
        return "ScriptingObjectOfType<%s>" % cls.native
    if cls is not None and cls.decl in ("class", "hand-class") and cls.native != "-" and not is_result:
        return "ReadOnlyScriptingObjectOfType<%s>" % cls.native
    if cls is not None and cls.decl in ("ptr", "hand-ptr") and cls.native != "-" and not is_result:
        return "ScriptingObjectWithIntPtrField<%s>" % cls.native
    return "MonoObject*"


def receiver_cpp(row, classes):
    cls = classes[row.cls]
    native = cls.native if cls.native != "-" else "Object"
    if row.receiver == "ro":
        return "ReadOnlyScriptingObjectOfType<%s> self" % native
    if row.receiver == "self":
        return "ScriptingObjectOfType<%s> self" % native
    if row.receiver == "ptr":
        return "ScriptingObjectWithIntPtrField<%s> self" % native
    if row.receiver == "obj":
        return "MonoObject* self"
    if row.receiver == "val":
        return "const %s& self" % VALUE_STRUCTS[row.short_class]
    return None


def prototype(row, classes):
    params = []
    recv = receiver_cpp(row, classes)
    if recv:
        params.append(recv)
    for p in row.params:
        params.append("%s %s" % (cpp_type(p.type, p.mode, classes, False), p.name))
    result = row.result
    if struct_result(row) and row.kind in ("method", "internal_call"):
        params.append("%s& value" % VALUE_STRUCTS[row.result])
        result = "void"
    if row.kind in ("struct_get", "struct_set"):
        result = "void"
    return "%s %s(%s)" % (cpp_type(result, "", classes, True), row.native_name, ", ".join(params))


def native_types(classes, rows):
    natives = set()
    for row in rows:
        if row.status != "built":
            continue
        for text in [receiver_cpp(row, classes) or ""] + [cpp_type(p.type, p.mode, classes, False) for p in row.params]:
            # The native class of an object holder (not a template's argument,
            # such as the float of KeyframeTpl<float>&).
            m = re.search(r"ScriptingObject\w*<(.+)>", text)
            if m:
                natives.add(m.group(1))
    return sorted(natives)


def forward_declarations(natives):
    out = []
    for n in natives:
        # Class templates (AnimationCurveTpl<float>) are declared by BindingTypes.h.
        if "<" in n:
            continue
        ns, _, name = n.rpartition("::")
        if ns:
            out.append("namespace %s { class %s; }" % (ns, name))
        else:
            out.append("class %s;" % name)
    return out


def built_rows(exporter):
    return [r for r in exporter.rows if r.status == "built"]


def has_header(exporter):
    """Stub-only exporters of the core table have nothing to declare."""
    return exporter.by_module or bool(built_rows(exporter))


def header_include(exporter):
    return "Runtime/%s/Generated/%s.h" % (exporter.folder, exporter.name)


def native_path(exporter):
    return "Runtime/%s/Generated/%s.cpp" % (exporter.folder, exporter.name)


def generate_header(exporter, classes):
    built = built_rows(exporter)
    out = ["// Generated from %s.tsv: do not edit." % exporter.name,
           "// The natives of the exporter's built internal calls, as its table gives them.",
           "#pragma once",
           "#include \"Runtime/Mono/Bindings/BindingTypes.h\"",
           ""]
    declarations = forward_declarations(native_types(classes, built))
    if declarations:
        out += declarations + [""]
    if exporter.by_module:
        out.append("// Run by its module's internal-call callback.")
        out.append("void %s();" % exporter.name)
        out.append("")
    for r in built:
        out.append(prototype(r, classes) + ";")
    if built:
        out.append("")
    return "\n".join(out)


def native_head(exporters):
    out = ["// Generated from the signature tables: do not edit.",
           "#include \"Runtime/Mono/Bindings/BindingTypes.h\""]
    out += ["#include \"%s\"" % header_include(e) for e in exporters if has_header(e)]
    out += ["#include \"Runtime/Mono/ICalls/InternalCallRegistration.h\"", ""]
    return out


def generate_cpp(exporter, classes):
    rows = [r for r in exporter.rows if r.status != "external"]
    out = ["// %s.tsv" % exporter.name,
           "namespace",
           "{"]
    stubs = [r for r in rows if r.status == "stub"]
    for r in stubs:
        # Takes nothing and raises on return: valid for any managed signature, and
        # nothing on the native stack needs unwinding.
        out.append("void %s() { RaiseInternalCallNotImplemented(\"%s\"); }" % (r.native_name, r.full_name))
    table = exporter.table or ("s_%s_IcallNames" % exporter.name[len("Export"):-len("Bindings")])
    funcs = table.replace("_IcallNames", "_IcallFuncs")
    if rows:
        out.append("")
        out.append("const char* const %s[] = {" % table)
        for r in rows:
            out.append("    \"%s\"," % r.full_name)
        out.append("    nullptr};")
        out.append("")
        out.append("const void* const %s[] = {" % funcs)
        for r in rows:
            out.append("    reinterpret_cast<const void*>(&%s)," % r.native_name)
        out.append("};")
    out.append("")
    if exporter.by_module:
        out.append("}  // namespace")
        out.append("")
    out.append("void %s()" % exporter.name)
    out.append("{")
    if rows:
        out.append("    RegisterInternalCalls(%s, %s);" % (table, funcs))
    out.append("}")
    out.append("")
    if not exporter.by_module:
        out.append("MonoBindingsRegistration s_%sRegistration(k%s, &%s);" % (exporter.name, exporter.name, exporter.name))
        out.append("}  // namespace")
        out.append("")
    return "\n".join(out)


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tables", required=True)
    parser.add_argument("--output-root", required=True)
    # The natives go into this many files, exporters in table-file order, so a
    # build compiles a few mid-sized files rather than one per exporter.
    parser.add_argument("--native-files", type=int, default=4)
    parser.add_argument("--list-outputs", action="store_true")
    args = parser.parse_args()
    try:
        classes = read_classes(os.path.join(args.tables, "Classes.tsv"))
        paths = sorted(p for p in os.listdir(args.tables) if p.startswith("Export") and p.endswith(".tsv"))
        exporters = [Exporter(os.path.join(args.tables, p), classes) for p in paths]
        root = os.path.abspath(args.output_root)
        if args.list_outputs:
            for e in exporters:
                if has_header(e):
                    print("header %s" % os.path.join(root, header_include(e)))
                if e.library is not None:
                    print("native %s %s" % (e.library, os.path.join(root, native_path(e))))
            return 0
        output = os.path.join(root, "Runtime", "Bindings", "Generated")
        chunks = [[] for _ in range(args.native_files)]
        for index, e in enumerate(exporters):
            write_if_changed(os.path.join(output, "Cs", e.name + ".cs"), generate_cs(e, classes))
            if has_header(e):
                write_if_changed(os.path.join(root, header_include(e)), generate_header(e, classes))
            if e.library is not None:
                write_if_changed(os.path.join(root, native_path(e)), "\n".join(native_head([e])) + generate_cpp(e, classes))
                continue
            chunks[index * args.native_files // len(exporters)].append(e)
        for index, chunk in enumerate(chunks):
            write_if_changed(os.path.join(output, "Native", "BindingTables%d.cpp" % index),
                             "\n".join(native_head(chunk)) + "\n".join(generate_cpp(e, classes) for e in chunk))
        manifest = ["# name\tstatus\texporter\tstatic\treceiver\tfirst parameter type"]
        for e in exporters:
            for r in e.rows:
                first = r.params[0].type if r.params else "-"
                manifest.append("\t".join([r.full_name, r.status, e.name, "static" if r.static else "instance", r.receiver, first]))
        write_if_changed(os.path.join(output, "BindingsManifest.txt"), "\n".join(manifest) + "\n")
    except TableError as error:
        sys.stderr.write("generate_bindings: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
