<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AVBasesIntegrityCheckFailedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>AVBasesRollbackErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>BackupCopyNotFound</source>
        <translation>Sicherungskopie nicht gefunden</translation>
    </message>
    <message>
        <source>BackupCopyCorrupted</source>
        <translation>Sicherungskopie beschädigt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
<context>
    <name>AboutDialogUI</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Brimvault Sentinel for Linux workstations.
Copyright © Brimvault. All rights reserved.</source>
        <translation>Brimvault Sentinel für Linux-Arbeitsplätze.
© Brimvault. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>This program is protected by copyright law and international treaties. Copying or distributing this program, or any part of it, without the permission of the copyright holder is prohibited.</source>
        <translation>Dieses Programm ist durch Urheberrecht und internationale Verträge geschützt. Das Kopieren oder Verbreiten des Programms oder eines Teils davon ohne Erlaubnis des Rechteinhabers ist untersagt.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DangerLevel</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>DashBoard</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No manual found for current language.</source>
        <translation>Für die aktuelle Sprache wurde kein Handbuch gefunden.</translation>
    </message>
    <message>
        <source>Failed to start manual browser.</source>
        <translation>Der Browser für das Handbuch konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n Stunde</numerusform>
            <numerusform>%n Stunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tage</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 mon</source>
        <translation>%1 Mon.</translation>
    </message>
    <message>
        <source>Start </source>
        <translation>Start </translation>
    </message>
    <message>
        <source>on Anti-Virus startup</source>
        <translation>mit dem Virenschutz</translation>
    </message>
    <message>
        <source>after bases update</source>
        <translation>nach dem Datenbank-Update</translation>
    </message>
    <message>
        <source>Next start: </source>
        <translation>Nächster Start: </translation>
    </message>
    <message>
        <source>OAS task is not started</source>
        <translation>Die Zugriffsscan-Aufgabe ist nicht gestartet</translation>
    </message>
    <message>
        <source>OAS task is suspended</source>
        <translation>Die Zugriffsscan-Aufgabe ist angehalten</translation>
    </message>
</context>
<context>
    <name>DetectCertainty</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Sicher</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Suspicion</source>
        <translation>Verdacht</translation>
    </message>
</context>
<context>
    <name>ModuleNotDownloadedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Modul nicht gefunden</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Ungültige Signatur</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Ordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Fehler bei einer Dateioperation</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Daten beschädigt</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Verbindung zurückgesetzt</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>ModuleNotRetranslatedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Modul nicht gefunden</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Ordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Fehler bei einer Dateioperation</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>OASTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>IncorrectUser</source>
        <translation>Falscher Benutzer</translation>
    </message>
    <message>
        <source>IncorrectGroup</source>
        <translation>Falsche Gruppe</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Falscher Pfad</translation>
    </message>
    <message>
        <source>InterceptorNotFound</source>
        <translation>Interceptor nicht gefunden</translation>
    </message>
</context>
<context>
    <name>ODSTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Falscher Pfad</translation>
    </message>
</context>
<context>
    <name>ObjectActionsCompletedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Cured</source>
        <translation>Desinfiziert</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>Quarantined</source>
        <translation>In Quarantäne verschoben</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Übersprungen</translation>
    </message>
    <message>
        <source>AllActionsFailed</source>
        <translation>Alle Aktionen fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ObjectNotDisinfectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>E/A-Fehler beim Objekt</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objekt schreibgeschützt</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Systemfehler</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Nicht genügend Speicherplatz</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objekt beschädigt</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objekt nicht gefunden</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Durch das Zeitlimit ausgeschlossen</translation>
    </message>
    <message>
        <source>ObjectNotCurable</source>
        <translation>Objekt nicht desinfizierbar</translation>
    </message>
</context>
<context>
    <name>ObjectNotProcessedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Verschlüsselt</translation>
    </message>
    <message>
        <source>PwdProtected</source>
        <translation>Kennwortgeschützt</translation>
    </message>
    <message>
        <source>ExcludedByMaxSize</source>
        <translation>Durch die Maximalgröße ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByType</source>
        <translation>Durch den Typ ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByExcludeMasks</source>
        <translation>Durch Ausschlussmasken ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Durch das Zeitlimit ausgeschlossen</translation>
    </message>
    <message>
        <source>ExcludedByExcludeThreats</source>
        <translation>Durch ausgeschlossene Bedrohungen ausgeschlossen</translation>
    </message>
</context>
<context>
    <name>ObjectProcessingErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>E/A-Fehler beim Objekt</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objekt schreibgeschützt</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Systemfehler</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Nicht genügend Speicherplatz</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objekt beschädigt</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objekt nicht gefunden</translation>
    </message>
    <message>
        <source>ObjectCantBeDeleted</source>
        <translation>Objekt kann nicht gelöscht werden</translation>
    </message>
</context>
<context>
    <name>RestartScanDialogUI</name>
    <message>
        <source>Resume scan</source>
        <translation>Untersuchung fortsetzen</translation>
    </message>
    <message>
        <source>System check will be started from the place
it was previously stopped</source>
        <translation>Die Systemuntersuchung wird an der Stelle fortgesetzt,
an der sie angehalten wurde</translation>
    </message>
    <message>
        <source>Restart scan</source>
        <translation>Untersuchung neu starten</translation>
    </message>
    <message>
        <source>System check will be started from scratch
</source>
        <translation>Die Systemuntersuchung beginnt von vorn
</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>RotateReason</name>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
</context>
<context>
    <name>ScanResultsDialog</name>
    <message>
        <source>Scan results</source>
        <translation>Untersuchungsergebnisse</translation>
    </message>
    <message>
        <source> for </source>
        <translation> für </translation>
    </message>
</context>
<context>
    <name>ScanResultsDialogUI</name>
    <message>
        <source>Scan results</source>
        <translation>Untersuchungsergebnisse</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Insgesamt untersucht</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Infizierte Objekte</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Riskware-Objekte</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Verdächtige Objekte</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Desinfizierte Objekte</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Nicht desinfizierte Objekte</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Gefundene Bedrohungen</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>In Quarantäne verschoben</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Gelöschte Objekte</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Verarbeitungsfehler</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Kennwortgeschützte Objekte</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Beschädigte Objekte</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Hilfe &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>System tray doesn&apos;t support baloon messages</source>
        <translation>Der Infobereich unterstützt keine Sprechblasen</translation>
    </message>
</context>
<context>
    <name>SettingsDialogUI</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Pop up events notifications:</source>
        <translation>Ereignisse als Popup melden:</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Deaktivieren</translation>
    </message>
    <message>
        <source>Critical only</source>
        <translation>Nur kritische</translation>
    </message>
    <message>
        <source>Warnings and critical</source>
        <translation>Warnungen und kritische</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>File scan</source>
        <translation>Dateiuntersuchung</translation>
    </message>
    <message>
        <source>Bases update</source>
        <translation>Datenbank-Update</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstige</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Hilfe &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Severity</name>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritisch</translation>
    </message>
</context>
<context>
    <name>TaskState</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>Wird beendet</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Wird gestartet</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Suspending</source>
        <translation>Wird angehalten</translation>
    </message>
    <message>
        <source>Resumed</source>
        <translation>Fortgesetzt</translation>
    </message>
    <message>
        <source>Resuming</source>
        <translation>Wird fortgesetzt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>TaskStateReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
    <message>
        <source>Scheduler</source>
        <translation>Zeitplaner</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>Completion</source>
        <translation>Abschluss</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Click icon to open Brimvault Sentinel</source>
        <translation>Klicken Sie auf das Symbol, um Brimvault Sentinel zu öffnen</translation>
    </message>
    <message>
        <source>Brimvault Sentinel</source>
        <translation>Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Full scan</source>
        <translation>Vollständige Untersuchung</translation>
    </message>
    <message>
        <source>Update databases</source>
        <translation>Datenbanken aktualisieren</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Kritisch</translation>
    </message>
</context>
<context>
    <name>UpdateErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>UrlsExhausted</source>
        <translation>Alle Update-Adressen ausgeschöpft</translation>
    </message>
    <message>
        <source>InvalidConfig</source>
        <translation>Ungültige Konfiguration</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Ungültige Signatur</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Ordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Fehler bei einer Dateioperation</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Daten beschädigt</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Verbindung zurückgesetzt</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Authentifizierungsfehler am Proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Authentifizierungsfehler am Server</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>ServerBusy</source>
        <translation>Server ausgelastet</translation>
    </message>
    <message>
        <source>ConnectionError</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Modul nicht gefunden</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>E/A-Fehler</translation>
    </message>
</context>
<context>
    <name>UpdateSourceNotSelectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Authentifizierungsfehler am Proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Authentifizierungsfehler am Server</translation>
    </message>
    <message>
        <source>CantConnectServer</source>
        <translation>Keine Verbindung zum Server möglich</translation>
    </message>
    <message>
        <source>CantConnectProxy</source>
        <translation>Keine Verbindung zum Proxy möglich</translation>
    </message>
    <message>
        <source>ZRConnectionRefused</source>
        <translation>Verbindung vom Administrationsserver abgelehnt</translation>
    </message>
    <message>
        <source>ZRServerBusy</source>
        <translation>Administrationsserver ausgelastet</translation>
    </message>
    <message>
        <source>ZRConnectionError</source>
        <translation>Verbindungsfehler zum Administrationsserver</translation>
    </message>
    <message>
        <source>ZRHostlinkError</source>
        <translation>Kommunikationsfehler mit dem Administrationsserver</translation>
    </message>
    <message>
        <source>ZRServerError</source>
        <translation>Fehler des Administrationsservers</translation>
    </message>
</context>
<context>
    <name>VerdictType</name>
    <message>
        <source>Undefined</source>
        <translation>Undefiniert</translation>
    </message>
    <message>
        <source>Riskware</source>
        <translation>Riskware</translation>
    </message>
    <message>
        <source>Pornware</source>
        <translation>Pornware</translation>
    </message>
    <message>
        <source>Adware</source>
        <translation>Adware</translation>
    </message>
    <message>
        <source>Malware</source>
        <translation>Schadsoftware</translation>
    </message>
    <message>
        <source>Trojware</source>
        <translation>Trojaner</translation>
    </message>
    <message>
        <source>Virware</source>
        <translation>Virus</translation>
    </message>
</context>
<context>
    <name>VigilManagerMessage</name>
    <message>
        <source>bases date: %1</source>
        <translation>Datum der Datenbanken: %1</translation>
    </message>
    <message>
        <source>days passed: %1</source>
        <translation>vergangene Tage: %1</translation>
    </message>
    <message>
        <source>update url: %1</source>
        <translation>Update-URL: %1</translation>
    </message>
    <message>
        <source>reason: %1</source>
        <translation>Grund: %1</translation>
    </message>
    <message>
        <source>module name: %1</source>
        <translation>Modulname: %1</translation>
    </message>
    <message>
        <source>task ID: %1</source>
        <translation>Aufgaben-ID: %1</translation>
    </message>
    <message>
        <source>previous task state: %1</source>
        <translation>vorheriger Aufgabenstatus: %1</translation>
    </message>
    <message>
        <source>current task state: %1</source>
        <translation>aktueller Aufgabenstatus: %1</translation>
    </message>
    <message>
        <source>change reason: %1</source>
        <translation>Grund der Änderung: %1</translation>
    </message>
    <message>
        <source>object: %1</source>
        <translation>Objekt: %1</translation>
    </message>
    <message>
        <source>packer: %1</source>
        <translation>Packer: %1</translation>
    </message>
    <message>
        <source>threat name: %1</source>
        <translation>Name der Bedrohung: %1</translation>
    </message>
    <message>
        <source>verdict: %1</source>
        <translation>Einstufung: %1</translation>
    </message>
    <message>
        <source>danger level: %1</source>
        <translation>Gefahrenstufe: %1</translation>
    </message>
    <message>
        <source>detect certainty: %1</source>
        <translation>Erkennungssicherheit: %1</translation>
    </message>
    <message>
        <source>result: %1</source>
        <translation>Ergebnis: %1</translation>
    </message>
    <message>
        <source>info: %1</source>
        <translation>Informationen: %1</translation>
    </message>
    <message>
        <source>size: %1</source>
        <translation>Größe: %1</translation>
    </message>
    <message>
        <source>size limit: %1</source>
        <translation>Größenlimit: %1</translation>
    </message>
    <message>
        <source>soft size limit: %1</source>
        <translation>weiches Größenlimit: %1</translation>
    </message>
    <message>
        <source>date from: %1</source>
        <translation>Datum von: %1</translation>
    </message>
    <message>
        <source>date to: %1</source>
        <translation>Datum bis: %1</translation>
    </message>
    <message>
        <source>path: %1</source>
        <translation>Pfad: %1</translation>
    </message>
    <message>
        <source>event ID: %1</source>
        <translation>Ereignis-ID: %1</translation>
    </message>
    <message>
        <source>Zerhold</source>
        <translation>Zerhold</translation>
    </message>
    <message>
        <source>Anti-Virus bases attached</source>
        <translation>Antiviren-Datenbanken eingebunden</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Antiviren-Datenbanken sind veraltet</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Antiviren-Datenbanken sind völlig veraltet</translation>
    </message>
    <message>
        <source>Update source selected</source>
        <translation>Updatequelle ausgewählt</translation>
    </message>
    <message>
        <source>Update source NOT selected</source>
        <translation>Updatequelle NICHT ausgewählt</translation>
    </message>
    <message>
        <source>Nothing to update</source>
        <translation>Nichts zu aktualisieren</translation>
    </message>
    <message>
        <source>Module downloaded</source>
        <translation>Modul heruntergeladen</translation>
    </message>
    <message>
        <source>Module NOT downloaded</source>
        <translation>Modul NICHT heruntergeladen</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check OK</source>
        <translation>Integritätsprüfung der Antiviren-Datenbanken erfolgreich</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check failed</source>
        <translation>Integritätsprüfung der Antiviren-Datenbanken fehlgeschlagen</translation>
    </message>
    <message>
        <source>Module retranslated</source>
        <translation>Modul weitergegeben</translation>
    </message>
    <message>
        <source>Module NOT retranslated</source>
        <translation>Modul NICHT weitergegeben</translation>
    </message>
    <message>
        <source>Update error</source>
        <translation>Updatefehler</translation>
    </message>
    <message>
        <source>Retranslation error</source>
        <translation>Fehler bei der Weitergabe</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback completed</source>
        <translation>Rücksetzung der Antiviren-Datenbanken abgeschlossen</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback error</source>
        <translation>Fehler bei der Rücksetzung der Antiviren-Datenbanken</translation>
    </message>
    <message>
        <source>Anti-Virus bases applied</source>
        <translation>Antiviren-Datenbanken angewendet</translation>
    </message>
    <message>
        <source>Packed object detected</source>
        <translation>Gepacktes Objekt erkannt</translation>
    </message>
    <message>
        <source>Threat detected</source>
        <translation>Bedrohung erkannt</translation>
    </message>
    <message>
        <source>Object processed</source>
        <translation>Objekt verarbeitet</translation>
    </message>
    <message>
        <source>Object not processed</source>
        <translation>Objekt nicht verarbeitet</translation>
    </message>
    <message>
        <source>Object processing error</source>
        <translation>Fehler bei der Objektverarbeitung</translation>
    </message>
    <message>
        <source>Object disinfected</source>
        <translation>Objekt desinfiziert</translation>
    </message>
    <message>
        <source>Object not disinfected</source>
        <translation>Objekt nicht desinfiziert</translation>
    </message>
    <message>
        <source>Object deleted</source>
        <translation>Objekt gelöscht</translation>
    </message>
    <message>
        <source>Object blocked</source>
        <translation>Objekt blockiert</translation>
    </message>
    <message>
        <source>Object actions completed</source>
        <translation>Aktionen für das Objekt abgeschlossen</translation>
    </message>
    <message>
        <source>Task settings changed</source>
        <translation>Aufgabeneinstellungen geändert</translation>
    </message>
    <message>
        <source>Task state changed</source>
        <translation>Aufgabenstatus geändert</translation>
    </message>
    <message>
        <source>OAS task error</source>
        <translation>Fehler der Zugriffsscan-Aufgabe</translation>
    </message>
    <message>
        <source>ODS task error</source>
        <translation>Fehler der Bedarfsscan-Aufgabe</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Anwendung gestartet</translation>
    </message>
    <message>
        <source>Application stopped</source>
        <translation>Anwendung beendet</translation>
    </message>
    <message>
        <source>Application settings changed</source>
        <translation>Anwendungseinstellungen geändert</translation>
    </message>
    <message>
        <source>Object added to quarantine</source>
        <translation>Objekt in Quarantäne verschoben</translation>
    </message>
    <message>
        <source>Object added to backup</source>
        <translation>Objekt in die Sicherung verschoben</translation>
    </message>
    <message>
        <source>Object removed from quarantine</source>
        <translation>Objekt aus der Quarantäne entfernt</translation>
    </message>
    <message>
        <source>Object removed from backup</source>
        <translation>Objekt aus der Sicherung entfernt</translation>
    </message>
    <message>
        <source>Object restored from quarantine</source>
        <translation>Objekt aus der Quarantäne wiederhergestellt</translation>
    </message>
    <message>
        <source>Object restored from backup</source>
        <translation>Objekt aus der Sicherung wiederhergestellt</translation>
    </message>
    <message>
        <source>Size limit reached</source>
        <translation>Größenlimit erreicht</translation>
    </message>
    <message>
        <source>Soft size limit reached</source>
        <translation>Weiches Größenlimit erreicht</translation>
    </message>
    <message>
        <source>Failed to add object to quarantine</source>
        <translation>Objekt konnte nicht in Quarantäne verschoben werden</translation>
    </message>
    <message>
        <source>Failed to add object to backup</source>
        <translation>Objekt konnte nicht in die Sicherung verschoben werden</translation>
    </message>
    <message>
        <source>Object curable</source>
        <translation>Objekt desinfizierbar</translation>
    </message>
    <message>
        <source>False detect</source>
        <translation>Fehlalarm</translation>
    </message>
    <message>
        <source>Object protected by password</source>
        <translation>Objekt kennwortgeschützt</translation>
    </message>
    <message>
        <source>Object corrupted</source>
        <translation>Objekt beschädigt</translation>
    </message>
    <message>
        <source>Events moved</source>
        <translation>Ereignisse verschoben</translation>
    </message>
    <message>
        <source>Events erased</source>
        <translation>Ereignisse gelöscht</translation>
    </message>
    <message>
        <source>Unknown event</source>
        <translation>Unbekanntes Ereignis</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Anti-Virus is not available. Please contact your system administrator.</source>
        <translation>Der Virenschutz ist nicht verfügbar. Bitte wenden Sie sich an Ihren Systemadministrator.</translation>
    </message>
</context>
</TS>
