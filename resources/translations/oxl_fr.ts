<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>FileTypeDialog</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Suivant</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Type de fichier</translation>
    </message>
    <message>
        <source>Number of programs:</source>
        <translation>Nombre de programmes :</translation>
    </message>
    <message>
        <source>bank preset file (.fxb)</source>
        <translation>fichier preset banque (.fxb)</translation>
    </message>
    <message>
        <source>program preset file (.fxp)</source>
        <translation>fichier preset programme (.fxp)</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <source>
</source>
        <translation>
</translation>
    </message>
    <message>
        <source>
VST ID: </source>
        <translation>
ID du VST : </translation>
    </message>
    <message>
        <source>
VST Version: </source>
        <translation>
Version du VST : </translation>
    </message>
    <message>
        <source>
has been created. Enjoy!</source>
        <translation>
a été créé. Amusez-vous bien !</translation>
    </message>
    <message>
        <source>
number of parameters: </source>
        <translation>
nombre de paramètres : </translation>
    </message>
    <message>
        <source>
preset type: </source>
        <translation>
type de preset : </translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;À propos</translation>
    </message>
    <message>
        <source>&amp;About Oxlumen</source>
        <translation>&amp;À propos d'Oxlumen</translation>
    </message>
    <message>
        <source>&amp;Generate a preset file!</source>
        <translation>&amp;Générer un fichier preset !</translation>
    </message>
    <message>
        <source>&amp;New VST List</source>
        <translation>&amp;Nouvelle liste de VST</translation>
    </message>
    <message>
        <source>&amp;Open VST List...</source>
        <translation>&amp;Ouvrir une liste de VST...</translation>
    </message>
    <message>
        <source>&amp;Random methods</source>
        <translation>Méthodes &amp;aléatoires</translation>
    </message>
    <message>
        <source>&amp;Save VST List...</source>
        <translation>&amp;Sauvegarder la liste de VST...</translation>
    </message>
    <message>
        <source>&amp;VST</source>
        <translation>&amp;VST</translation>
    </message>
    <message>
        <source>&amp;VST List</source>
        <translation>&amp;Liste de VST</translation>
    </message>
    <message>
        <source>&lt;/h2&gt;&lt;p&gt;Copyright (C) the Oxlumen contributors&lt;p&gt;Please visit official website for more informations:&lt;p&gt;&lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;p&gt;This program is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version.&lt;p&gt;This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public License for more details.&lt;p&gt;You should have received a copy of the GNU General Public License along with this program. If not, see &lt;a href=&quot;https://www.gnu.org/licenses/&quot;&gt;https://www.gnu.org/licenses/&lt;/a&gt;.&lt;p&gt;VST is a registered trademark of Steinberg Soft- und Hardware, GmbH.</source>
        <translation>&lt;/h2&gt;&lt;p&gt;Copyright (C) the Oxlumen contributors&lt;p&gt;Consultez le site web officiel pour plus d'informations :&lt;p&gt;&lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;p&gt;This program is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version.&lt;p&gt;This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public License for more details.&lt;p&gt;You should have received a copy of the GNU General Public License along with this program. If not, see &lt;a href=&quot;https://www.gnu.org/licenses/&quot;&gt;https://www.gnu.org/licenses/&lt;/a&gt;.&lt;p&gt;VST is a registered trademark of Steinberg Soft- und Hardware, GmbH.</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Oxlumen </source>
        <translation>&lt;h2&gt;Oxlumen </translation>
    </message>
    <message>
        <source>&lt;p&gt;English translation: </source>
        <translation>&lt;p&gt;Traduction en Français : </translation>
    </message>
    <message>
        <source>&lt;p&gt;Thanks to our testers, translators and packagers, and to you for using this tool!</source>
        <translation>&lt;p&gt;Merci à nos testeurs, traducteurs et empaqueteurs, et à vous d'utiliser cet outil !</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>À propos de &amp;Qt</translation>
    </message>
    <message>
        <source>About the Oxlumen </source>
        <translation>A propos de Oxlumen </translation>
    </message>
    <message>
        <source>Can't generate Bank file for this VST plug-in.
Please try with a Program file.</source>
        <translation>Impossible de générer un fichier banque pour ce plugin VST.
Veuillez essayer avec un fichier programme.</translation>
    </message>
    <message>
        <source>The bank of this VST plug-in does not keep the programs generated: loaded again, it gives back %1 of %2.
The file has not been written. Please try with a Program file.</source>
        <translation>La banque de ce plugin VST ne garde pas les programmes générés : rechargée, elle en rend %1 sur %2.
Le fichier n'a pas été écrit. Veuillez essayer avec un fichier programme.</translation>
    </message>
    <message>
        <source>Closing...</source>
        <translation>Fermeture...</translation>
    </message>
    <message>
        <source>Could not create the file</source>
        <translation>Impossible de créer le fichier</translation>
    </message>
    <message>
        <source>Could not read the file</source>
        <translation>Impossible de lire le fichier</translation>
    </message>
    <message>
        <source>Do you want to save changes to your current VST list?</source>
        <translation>Voulez-vous sauvegarder la liste de VST actuelle avant d'en créer une nouvelle ?</translation>
    </message>
    <message>
        <source>Do you want to save changes you made to your VST list?</source>
        <translation>Voulez-vous sauvegarder les modifications apportées à votre liste de VST ?</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Erreur : </translation>
    </message>
    <message>
        <source>Generate Preset Bank</source>
        <translation>Générer une banque de presets</translation>
    </message>
    <message>
        <source>Generate Preset Program</source>
        <translation>Générer un programme preset</translation>
    </message>
    <message>
        <source>Generating Preset File</source>
        <translation>Génération du fichier preset</translation>
    </message>
    <message>
        <source>If you change the random method of all parameters, your old settings will be lost.
Do you want to continue?</source>
        <translation>Si vous changez la méthode aléatoire de tous les paramètres, vos anciens réglages seront perdus.
Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>Import VST</source>
        <translation>Importer un VST</translation>
    </message>
    <message>
        <source>Import informations about &amp;VST Plugin</source>
        <translation>Importer les informations d'un plugin &amp;VST</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Load a Plugin VST</source>
        <translation>Charger un plugin VST</translation>
    </message>
    <message>
        <source>Loading Preset File</source>
        <translation>Chargement du fichier preset</translation>
    </message>
    <message>
        <source>Loading plugin VST</source>
        <translation>Chargement du plugin VST</translation>
    </message>
    <message>
        <source>My VST</source>
        <translation>Mon VST</translation>
    </message>
    <message>
        <source>Name of the VST</source>
        <translation>Nom du VST</translation>
    </message>
    <message>
        <source>New VST List...</source>
        <translation>Nouvelle liste de VST...</translation>
    </message>
    <message>
        <source>No header loaded</source>
        <translation>Aucun en-tête chargé</translation>
    </message>
    <message>
        <source>Opaque Chunk method : please import informations from the VST file (.dll)</source>
        <translation>Méthode Opaque Chunk : veuillez importer les informations depuis le fichier VST (.dll)</translation>
    </message>
    <message>
        <source>Open VST List</source>
        <translation>Ouvrir une liste de VST</translation>
    </message>
    <message>
        <source>Opening Preset File</source>
        <translation>Ouverture du fichier preset</translation>
    </message>
    <message>
        <source>Oxlumen V</source>
        <translation>Oxlumen V</translation>
    </message>
    <message>
        <source>Oxlumen file (*.oxl)</source>
        <translation>Fichier Oxlumen (*.oxl)</translation>
    </message>
    <message>
        <source>Please enter the name of your VST:</source>
        <translation>Veuillez saisir le nom de votre VST :</translation>
    </message>
    <message>
        <source>Please load the VST plugin file related to the selected preset.</source>
        <translation>Veuillez charger le fichier du plugin VST correspondant au preset sélectionné.</translation>
    </message>
    <message>
        <source>Preset Bank (*.fxb)</source>
        <translation>Preset Bank (*.fxb)</translation>
    </message>
    <message>
        <source>Preset Program (*.fxp)</source>
        <translation>Preset Program (*.fxp)</translation>
    </message>
    <message>
        <source>Random methods</source>
        <translation>Méthodes aléatoires</translation>
    </message>
    <message>
        <source>Save VST List</source>
        <translation>Sauvegarder la liste de VST</translation>
    </message>
    <message>
        <source>Saving Preset File</source>
        <translation>Enregistrement du fichier preset</translation>
    </message>
    <message>
        <source>Set &amp;constant values to all parameters</source>
        <translation>Appliquer des valeurs &amp;constantes à tous les paramètres</translation>
    </message>
    <message>
        <source>Set &amp;normal random method to all parameters</source>
        <translation>Appliquer la méthode aléatoire &amp;normale à tous les paramètres</translation>
    </message>
    <message>
        <source>Set &amp;total random values</source>
        <translation>Appliquer des valeurs &amp;totalement aléatoires</translation>
    </message>
    <message>
        <source>Set &amp;uniform random method to all parameters</source>
        <translation>Appliquer la méthode aléatoire &amp;uniforme à tous les paramètres</translation>
    </message>
    <message>
        <source>Setting a random method</source>
        <translation>Choix d'une méthode aléatoire</translation>
    </message>
    <message>
        <source>The VST plugin file doesn't have the same ID has the selected preset.
Please try again.</source>
        <translation>Le fichier du plugin VST n'a pas le même ID que le preset sélectionné.
Veuillez réessayer.</translation>
    </message>
    <message>
        <source>The preset file:
</source>
        <translation>Le fichier preset :
</translation>
    </message>
    <message>
        <source>This is not a valid VST preset file</source>
        <translation>Ce n'est pas un fichier preset VST valide</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>the Oxlumen contributors</translation>
    </message>
    <message>
        <source>VST File (*.dll *.fxp *.fxb);;Linux VST File (*.so);;Any File (*.*)</source>
        <translation>Plugin VST (*.dll *.fxp *.fxb);;Plugin VST Linux (*.so);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>VST List</source>
        <translation>Liste de VST</translation>
    </message>
    <message>
        <source>VST Plugin (*.dll);;Linux VST Plugin (*.so)</source>
        <translation>Plugin VST (*.dll);;Plugin VST Linux (*.so)</translation>
    </message>
    <message>
        <source>VST Plugin main entry not found</source>
        <translation>Point d'entrée principal du plugin VST introuvable</translation>
    </message>
    <message>
        <source>VST name: </source>
        <translation>Nom du VST : </translation>
    </message>
    <message>
        <source>chunk</source>
        <translation>chunk</translation>
    </message>
    <message>
        <source>failed to create effect instance</source>
        <translation>impossible de créer l'instance de l'effet</translation>
    </message>
    <message>
        <source>failed to load VST Plugin library</source>
        <translation>impossible de charger la bibliothèque du plugin VST</translation>
    </message>
    <message>
        <source>it's not a valid VST plugin</source>
        <translation>ce n'est pas un plugin VST valide</translation>
    </message>
    <message>
        <source>parameters</source>
        <translation>paramètres</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
</context>
<context>
    <name>OxlLanguageChooser</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>Language Chooser</source>
        <translation>Choix de la langue</translation>
    </message>
    <message>
        <source>Please choose your language:</source>
        <translation>Veuillez choisir votre langue :</translation>
    </message>
</context>
<context>
    <name>OxlXml</name>
    <message>
        <source>Could not open the file: </source>
        <translation>Impossible d'ouvrir le fichier : </translation>
    </message>
    <message>
        <source>Error detected in the file: </source>
        <translation>Erreur détectée dans le fichier : </translation>
    </message>
    <message>
        <source>Error opening file: </source>
        <translation>Erreur à l'ouverture du fichier : </translation>
    </message>
    <message>
        <source>Opening VST List</source>
        <translation>Ouverture d'une liste de VST</translation>
    </message>
    <message>
        <source>Saving VST List</source>
        <translation>Enregistrement de la liste de VST</translation>
    </message>
    <message>
        <source>The file is not a valid oxl file: </source>
        <translation>Le fichier sélectionné n'est pas valide : </translation>
    </message>
</context>
<context>
    <name>ParamManager</name>
    <message>
        <source>constant</source>
        <translation>constante</translation>
    </message>
    <message>
        <source>dev: </source>
        <translation>écart-type : </translation>
    </message>
    <message>
        <source>max: </source>
        <translation>max : </translation>
    </message>
    <message>
        <source>mid: </source>
        <translation>moy : </translation>
    </message>
    <message>
        <source>min: </source>
        <translation>min : </translation>
    </message>
    <message>
        <source>name</source>
        <translation>nom</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normale</translation>
    </message>
    <message>
        <source>random mode</source>
        <translation>méthode aléatoire</translation>
    </message>
    <message>
        <source>uniform</source>
        <translation>uniforme</translation>
    </message>
    <message>
        <source>val 1</source>
        <translation>val 1</translation>
    </message>
    <message>
        <source>val 2</source>
        <translation>val 2</translation>
    </message>
    <message>
        <source>val: </source>
        <translation>val : </translation>
    </message>
</context>
<context>
    <name>RandomModeDelegate</name>
    <message>
        <source>constant</source>
        <translation>constante</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normale</translation>
    </message>
    <message>
        <source>uniform</source>
        <translation>uniforme</translation>
    </message>
</context>
</TS>
