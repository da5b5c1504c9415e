<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>MainDialog</name>
    <message>
        <source>Language</source>
        <translation>English</translation>
    </message>
    <message>
        <source>The bank of this VST plug-in does not keep the programs generated: loaded again, it gives back %1 of %2.
The file has not been written. Please try with a Program file.</source>
        <translation>The bank of this VST plug-in does not keep the programs generated: loaded again, it gives back %1 of %2.
The file has not been written. Please try with a Program file.</translation>
    </message>
    <message>
        <source>Opaque Chunk method : please import informations from the VST file (.dll)</source>
        <translation>Opaque Chunk method: please import informations from the VST file (.dll)</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>the Oxlumen contributors</translation>
    </message>
</context>
</TS>
