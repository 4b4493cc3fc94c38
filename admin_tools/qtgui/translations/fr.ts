<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AVBasesIntegrityCheckFailedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
</context>
<context>
    <name>AVBasesRollbackErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>BackupCopyNotFound</source>
        <translation>Copie de sauvegarde introuvable</translation>
    </message>
    <message>
        <source>BackupCopyCorrupted</source>
        <translation>Copie de sauvegarde endommagée</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Version : %1</translation>
    </message>
</context>
<context>
    <name>AboutDialogUI</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Brimvault Sentinel for Linux workstations.
Copyright © Brimvault. All rights reserved.</source>
        <translation>Brimvault Sentinel pour postes de travail Linux.
© Brimvault. Tous droits réservés.</translation>
    </message>
    <message>
        <source>This program is protected by copyright law and international treaties. Copying or distributing this program, or any part of it, without the permission of the copyright holder is prohibited.</source>
        <translation>Ce programme est protégé par la loi sur le droit d&apos;auteur et les traités internationaux. Toute copie ou diffusion de ce programme, en tout ou en partie, sans l&apos;autorisation du titulaire des droits est interdite.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>DangerLevel</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Élevé</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Moyen</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Faible</translation>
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
        <translation>Erreur</translation>
    </message>
    <message>
        <source>No manual found for current language.</source>
        <translation>Aucun manuel trouvé pour la langue actuelle.</translation>
    </message>
    <message>
        <source>Failed to start manual browser.</source>
        <translation>Impossible d&apos;ouvrir le manuel dans le navigateur.</translation>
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
            <numerusform>%n heure</numerusform>
            <numerusform>%n heures</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n jour</numerusform>
            <numerusform>%n jours</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 mon</source>
        <translation>%1 mois</translation>
    </message>
    <message>
        <source>Start </source>
        <translation>Démarrage </translation>
    </message>
    <message>
        <source>on Anti-Virus startup</source>
        <translation>au démarrage de l&apos;antivirus</translation>
    </message>
    <message>
        <source>after bases update</source>
        <translation>après la mise à jour des bases</translation>
    </message>
    <message>
        <source>Next start: </source>
        <translation>Prochain démarrage : </translation>
    </message>
    <message>
        <source>OAS task is not started</source>
        <translation>La tâche d&apos;analyse à l&apos;accès n&apos;est pas démarrée</translation>
    </message>
    <message>
        <source>OAS task is suspended</source>
        <translation>La tâche d&apos;analyse à l&apos;accès est suspendue</translation>
    </message>
</context>
<context>
    <name>DetectCertainty</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Sure</source>
        <translation>Certaine</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Suspicion</source>
        <translation>Soupçon</translation>
    </message>
</context>
<context>
    <name>ModuleNotDownloadedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Module introuvable</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Signature non valide</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Erreur d&apos;opération sur un fichier</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Données endommagées</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Connexion réinitialisée</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Délai d&apos;attente dépassé</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>ModuleNotRetranslatedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Module introuvable</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Erreur d&apos;opération sur un fichier</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>OASTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>IncorrectUser</source>
        <translation>Utilisateur incorrect</translation>
    </message>
    <message>
        <source>IncorrectGroup</source>
        <translation>Groupe incorrect</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Chemin incorrect</translation>
    </message>
    <message>
        <source>InterceptorNotFound</source>
        <translation>Intercepteur introuvable</translation>
    </message>
</context>
<context>
    <name>ODSTaskErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>IncorrectPath</source>
        <translation>Chemin incorrect</translation>
    </message>
</context>
<context>
    <name>ObjectActionsCompletedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Cured</source>
        <translation>Désinfecté</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Supprimé</translation>
    </message>
    <message>
        <source>Quarantined</source>
        <translation>Mis en quarantaine</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Ignoré</translation>
    </message>
    <message>
        <source>AllActionsFailed</source>
        <translation>Toutes les actions ont échoué</translation>
    </message>
</context>
<context>
    <name>ObjectNotDisinfectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>Erreur d&apos;entrée-sortie sur l&apos;objet</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objet en lecture seule</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Erreur système</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Espace insuffisant</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objet endommagé</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objet introuvable</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Exclu par la durée d&apos;analyse</translation>
    </message>
    <message>
        <source>ObjectNotCurable</source>
        <translation>Objet non désinfectable</translation>
    </message>
</context>
<context>
    <name>ObjectNotProcessedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Chiffré</translation>
    </message>
    <message>
        <source>PwdProtected</source>
        <translation>Protégé par mot de passe</translation>
    </message>
    <message>
        <source>ExcludedByMaxSize</source>
        <translation>Exclu par la taille maximale</translation>
    </message>
    <message>
        <source>ExcludedByType</source>
        <translation>Exclu par le type</translation>
    </message>
    <message>
        <source>ExcludedByExcludeMasks</source>
        <translation>Exclu par les masques d&apos;exclusion</translation>
    </message>
    <message>
        <source>ExcludedByTime</source>
        <translation>Exclu par la durée d&apos;analyse</translation>
    </message>
    <message>
        <source>ExcludedByExcludeThreats</source>
        <translation>Exclu par les menaces exclues</translation>
    </message>
</context>
<context>
    <name>ObjectProcessingErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>ObjectIOError</source>
        <translation>Erreur d&apos;entrée-sortie sur l&apos;objet</translation>
    </message>
    <message>
        <source>ObjectReadOnly</source>
        <translation>Objet en lecture seule</translation>
    </message>
    <message>
        <source>SystemError</source>
        <translation>Erreur système</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>OutOfSpace</source>
        <translation>Espace insuffisant</translation>
    </message>
    <message>
        <source>ObjectCorrupted</source>
        <translation>Objet endommagé</translation>
    </message>
    <message>
        <source>ObjectNotFound</source>
        <translation>Objet introuvable</translation>
    </message>
    <message>
        <source>ObjectCantBeDeleted</source>
        <translation>Impossible de supprimer l&apos;objet</translation>
    </message>
</context>
<context>
    <name>RestartScanDialogUI</name>
    <message>
        <source>Resume scan</source>
        <translation>Reprendre l&apos;analyse</translation>
    </message>
    <message>
        <source>System check will be started from the place
it was previously stopped</source>
        <translation>L&apos;analyse du système reprendra là
où elle a été arrêtée</translation>
    </message>
    <message>
        <source>Restart scan</source>
        <translation>Recommencer l&apos;analyse</translation>
    </message>
    <message>
        <source>System check will be started from scratch
</source>
        <translation>L&apos;analyse du système recommencera depuis le début
</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>RotateReason</name>
    <message>
        <source>Manual</source>
        <translation>Manuelle</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
</context>
<context>
    <name>ScanResultsDialog</name>
    <message>
        <source>Scan results</source>
        <translation>Résultats de l&apos;analyse</translation>
    </message>
    <message>
        <source> for </source>
        <translation> pour </translation>
    </message>
</context>
<context>
    <name>ScanResultsDialogUI</name>
    <message>
        <source>Scan results</source>
        <translation>Résultats de l&apos;analyse</translation>
    </message>
    <message>
        <source>Total scanned</source>
        <translation>Total analysé</translation>
    </message>
    <message>
        <source>Infected objects</source>
        <translation>Objets infectés</translation>
    </message>
    <message>
        <source>Riskware objects</source>
        <translation>Objets à risque</translation>
    </message>
    <message>
        <source>Suspicious objects</source>
        <translation>Objets suspects</translation>
    </message>
    <message>
        <source>Objects disinfected</source>
        <translation>Objets désinfectés</translation>
    </message>
    <message>
        <source>Objects not disinfected</source>
        <translation>Objets non désinfectés</translation>
    </message>
    <message>
        <source>Threats found</source>
        <translation>Menaces détectées</translation>
    </message>
    <message>
        <source>Objects quarantined</source>
        <translation>Objets mis en quarantaine</translation>
    </message>
    <message>
        <source>Objects deleted</source>
        <translation>Objets supprimés</translation>
    </message>
    <message>
        <source>Object processing errors</source>
        <translation>Erreurs de traitement</translation>
    </message>
    <message>
        <source>Password protected objects</source>
        <translation>Objets protégés par mot de passe</translation>
    </message>
    <message>
        <source>Corrupted objects</source>
        <translation>Objets corrompus</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Aide &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>System tray doesn&apos;t support baloon messages</source>
        <translation>La zone de notification ne prend pas en charge les bulles</translation>
    </message>
</context>
<context>
    <name>SettingsDialogUI</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Pop up events notifications:</source>
        <translation>Notifications contextuelles des événements :</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Désactiver</translation>
    </message>
    <message>
        <source>Critical only</source>
        <translation>Critiques seulement</translation>
    </message>
    <message>
        <source>Warnings and critical</source>
        <translation>Avertissements et critiques</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toutes</translation>
    </message>
    <message>
        <source>File scan</source>
        <translation>Analyse des fichiers</translation>
    </message>
    <message>
        <source>Bases update</source>
        <translation>Mise à jour des bases</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autres</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Help &lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#&quot;, style=&quot;font: 10pt &apos;Tahoma&apos;; color: #ffffff; text-decoration: underline;&quot;&gt; Aide &lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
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
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critique</translation>
    </message>
</context>
<context>
    <name>TaskState</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêtée</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>En cours d&apos;arrêt</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Démarrée</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>En cours de démarrage</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Suspendue</translation>
    </message>
    <message>
        <source>Suspending</source>
        <translation>En cours de suspension</translation>
    </message>
    <message>
        <source>Resumed</source>
        <translation>Reprise</translation>
    </message>
    <message>
        <source>Resuming</source>
        <translation>En cours de reprise</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échec</translation>
    </message>
</context>
<context>
    <name>TaskStateReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produit</translation>
    </message>
    <message>
        <source>Scheduler</source>
        <translation>Planificateur</translation>
    </message>
    <message>
        <source>InternalError</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>Completion</source>
        <translation>Achèvement</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Click icon to open Brimvault Sentinel</source>
        <translation>Cliquez sur l&apos;icône pour ouvrir Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Brimvault Sentinel</source>
        <translation>Brimvault Sentinel</translation>
    </message>
    <message>
        <source>Full scan</source>
        <translation>Analyse complète</translation>
    </message>
    <message>
        <source>Update databases</source>
        <translation>Mettre à jour les bases</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critique</translation>
    </message>
</context>
<context>
    <name>UpdateErrorReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>AccessDenied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>UrlsExhausted</source>
        <translation>Toutes les adresses de mise à jour ont été essayées</translation>
    </message>
    <message>
        <source>InvalidConfig</source>
        <translation>Configuration non valide</translation>
    </message>
    <message>
        <source>InvalidSignature</source>
        <translation>Signature non valide</translation>
    </message>
    <message>
        <source>CantCreateFolder</source>
        <translation>Impossible de créer le dossier</translation>
    </message>
    <message>
        <source>FileOperError</source>
        <translation>Erreur d&apos;opération sur un fichier</translation>
    </message>
    <message>
        <source>DataCorrupted</source>
        <translation>Données endommagées</translation>
    </message>
    <message>
        <source>ConnectionReset</source>
        <translation>Connexion réinitialisée</translation>
    </message>
    <message>
        <source>TimeOut</source>
        <translation>Délai d&apos;attente dépassé</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Erreur d&apos;authentification auprès du proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Erreur d&apos;authentification auprès du serveur</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Hôte introuvable</translation>
    </message>
    <message>
        <source>ServerBusy</source>
        <translation>Serveur occupé</translation>
    </message>
    <message>
        <source>ConnectionError</source>
        <translation>Erreur de connexion</translation>
    </message>
    <message>
        <source>ModuleNotFound</source>
        <translation>Module introuvable</translation>
    </message>
    <message>
        <source>IOError</source>
        <translation>Erreur d&apos;entrée-sortie</translation>
    </message>
</context>
<context>
    <name>UpdateSourceNotSelectedReason</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>HostNotFound</source>
        <translation>Hôte introuvable</translation>
    </message>
    <message>
        <source>ProxyAuthError</source>
        <translation>Erreur d&apos;authentification auprès du proxy</translation>
    </message>
    <message>
        <source>ServerAuthError</source>
        <translation>Erreur d&apos;authentification auprès du serveur</translation>
    </message>
    <message>
        <source>CantConnectServer</source>
        <translation>Impossible de se connecter au serveur</translation>
    </message>
    <message>
        <source>CantConnectProxy</source>
        <translation>Impossible de se connecter au proxy</translation>
    </message>
    <message>
        <source>ZRConnectionRefused</source>
        <translation>Connexion refusée par le serveur d&apos;administration</translation>
    </message>
    <message>
        <source>ZRServerBusy</source>
        <translation>Serveur d&apos;administration occupé</translation>
    </message>
    <message>
        <source>ZRConnectionError</source>
        <translation>Erreur de connexion au serveur d&apos;administration</translation>
    </message>
    <message>
        <source>ZRHostlinkError</source>
        <translation>Erreur de liaison avec le serveur d&apos;administration</translation>
    </message>
    <message>
        <source>ZRServerError</source>
        <translation>Erreur du serveur d&apos;administration</translation>
    </message>
</context>
<context>
    <name>VerdictType</name>
    <message>
        <source>Undefined</source>
        <translation>Indéfini</translation>
    </message>
    <message>
        <source>Riskware</source>
        <translation>Logiciel à risque</translation>
    </message>
    <message>
        <source>Pornware</source>
        <translation>Logiciel pornographique</translation>
    </message>
    <message>
        <source>Adware</source>
        <translation>Logiciel publicitaire</translation>
    </message>
    <message>
        <source>Malware</source>
        <translation>Logiciel malveillant</translation>
    </message>
    <message>
        <source>Trojware</source>
        <translation>Cheval de Troie</translation>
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
        <translation>date des bases : %1</translation>
    </message>
    <message>
        <source>days passed: %1</source>
        <translation>jours écoulés : %1</translation>
    </message>
    <message>
        <source>update url: %1</source>
        <translation>URL de mise à jour : %1</translation>
    </message>
    <message>
        <source>reason: %1</source>
        <translation>raison : %1</translation>
    </message>
    <message>
        <source>module name: %1</source>
        <translation>nom du module : %1</translation>
    </message>
    <message>
        <source>task ID: %1</source>
        <translation>ID de la tâche : %1</translation>
    </message>
    <message>
        <source>previous task state: %1</source>
        <translation>état précédent de la tâche : %1</translation>
    </message>
    <message>
        <source>current task state: %1</source>
        <translation>état actuel de la tâche : %1</translation>
    </message>
    <message>
        <source>change reason: %1</source>
        <translation>raison du changement : %1</translation>
    </message>
    <message>
        <source>object: %1</source>
        <translation>objet : %1</translation>
    </message>
    <message>
        <source>packer: %1</source>
        <translation>compresseur : %1</translation>
    </message>
    <message>
        <source>threat name: %1</source>
        <translation>nom de la menace : %1</translation>
    </message>
    <message>
        <source>verdict: %1</source>
        <translation>verdict : %1</translation>
    </message>
    <message>
        <source>danger level: %1</source>
        <translation>niveau de danger : %1</translation>
    </message>
    <message>
        <source>detect certainty: %1</source>
        <translation>certitude de détection : %1</translation>
    </message>
    <message>
        <source>result: %1</source>
        <translation>résultat : %1</translation>
    </message>
    <message>
        <source>info: %1</source>
        <translation>informations : %1</translation>
    </message>
    <message>
        <source>size: %1</source>
        <translation>taille : %1</translation>
    </message>
    <message>
        <source>size limit: %1</source>
        <translation>limite de taille : %1</translation>
    </message>
    <message>
        <source>soft size limit: %1</source>
        <translation>limite de taille souple : %1</translation>
    </message>
    <message>
        <source>date from: %1</source>
        <translation>date de début : %1</translation>
    </message>
    <message>
        <source>date to: %1</source>
        <translation>date de fin : %1</translation>
    </message>
    <message>
        <source>path: %1</source>
        <translation>chemin : %1</translation>
    </message>
    <message>
        <source>event ID: %1</source>
        <translation>ID de l&apos;événement : %1</translation>
    </message>
    <message>
        <source>Zerhold</source>
        <translation>Zerhold</translation>
    </message>
    <message>
        <source>Anti-Virus bases attached</source>
        <translation>Bases antivirus connectées</translation>
    </message>
    <message>
        <source>Anti-Virus bases are out of date</source>
        <translation>Les bases antivirus sont obsolètes</translation>
    </message>
    <message>
        <source>Anti-Virus bases are totally out of date</source>
        <translation>Les bases antivirus sont totalement obsolètes</translation>
    </message>
    <message>
        <source>Update source selected</source>
        <translation>Source de mise à jour sélectionnée</translation>
    </message>
    <message>
        <source>Update source NOT selected</source>
        <translation>Source de mise à jour NON sélectionnée</translation>
    </message>
    <message>
        <source>Nothing to update</source>
        <translation>Rien à mettre à jour</translation>
    </message>
    <message>
        <source>Module downloaded</source>
        <translation>Module téléchargé</translation>
    </message>
    <message>
        <source>Module NOT downloaded</source>
        <translation>Module NON téléchargé</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check OK</source>
        <translation>Contrôle d&apos;intégrité des bases antivirus réussi</translation>
    </message>
    <message>
        <source>Anti-Virus bases integrity check failed</source>
        <translation>Échec du contrôle d&apos;intégrité des bases antivirus</translation>
    </message>
    <message>
        <source>Module retranslated</source>
        <translation>Module retransmis</translation>
    </message>
    <message>
        <source>Module NOT retranslated</source>
        <translation>Module NON retransmis</translation>
    </message>
    <message>
        <source>Update error</source>
        <translation>Erreur de mise à jour</translation>
    </message>
    <message>
        <source>Retranslation error</source>
        <translation>Erreur de retransmission</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback completed</source>
        <translation>Restauration des bases antivirus terminée</translation>
    </message>
    <message>
        <source>Anti-Virus bases rollback error</source>
        <translation>Erreur de restauration des bases antivirus</translation>
    </message>
    <message>
        <source>Anti-Virus bases applied</source>
        <translation>Bases antivirus appliquées</translation>
    </message>
    <message>
        <source>Packed object detected</source>
        <translation>Objet compressé détecté</translation>
    </message>
    <message>
        <source>Threat detected</source>
        <translation>Menace détectée</translation>
    </message>
    <message>
        <source>Object processed</source>
        <translation>Objet traité</translation>
    </message>
    <message>
        <source>Object not processed</source>
        <translation>Objet non traité</translation>
    </message>
    <message>
        <source>Object processing error</source>
        <translation>Erreur de traitement de l&apos;objet</translation>
    </message>
    <message>
        <source>Object disinfected</source>
        <translation>Objet désinfecté</translation>
    </message>
    <message>
        <source>Object not disinfected</source>
        <translation>Objet non désinfecté</translation>
    </message>
    <message>
        <source>Object deleted</source>
        <translation>Objet supprimé</translation>
    </message>
    <message>
        <source>Object blocked</source>
        <translation>Objet bloqué</translation>
    </message>
    <message>
        <source>Object actions completed</source>
        <translation>Actions sur l&apos;objet terminées</translation>
    </message>
    <message>
        <source>Task settings changed</source>
        <translation>Paramètres de la tâche modifiés</translation>
    </message>
    <message>
        <source>Task state changed</source>
        <translation>État de la tâche modifié</translation>
    </message>
    <message>
        <source>OAS task error</source>
        <translation>Erreur de la tâche d&apos;analyse à l&apos;accès</translation>
    </message>
    <message>
        <source>ODS task error</source>
        <translation>Erreur de la tâche d&apos;analyse à la demande</translation>
    </message>
    <message>
        <source>Application started</source>
        <translation>Application démarrée</translation>
    </message>
    <message>
        <source>Application stopped</source>
        <translation>Application arrêtée</translation>
    </message>
    <message>
        <source>Application settings changed</source>
        <translation>Paramètres de l&apos;application modifiés</translation>
    </message>
    <message>
        <source>Object added to quarantine</source>
        <translation>Objet placé en quarantaine</translation>
    </message>
    <message>
        <source>Object added to backup</source>
        <translation>Objet placé en sauvegarde</translation>
    </message>
    <message>
        <source>Object removed from quarantine</source>
        <translation>Objet supprimé de la quarantaine</translation>
    </message>
    <message>
        <source>Object removed from backup</source>
        <translation>Objet supprimé de la sauvegarde</translation>
    </message>
    <message>
        <source>Object restored from quarantine</source>
        <translation>Objet restauré depuis la quarantaine</translation>
    </message>
    <message>
        <source>Object restored from backup</source>
        <translation>Objet restauré depuis la sauvegarde</translation>
    </message>
    <message>
        <source>Size limit reached</source>
        <translation>Limite de taille atteinte</translation>
    </message>
    <message>
        <source>Soft size limit reached</source>
        <translation>Limite de taille souple atteinte</translation>
    </message>
    <message>
        <source>Failed to add object to quarantine</source>
        <translation>Impossible de placer l&apos;objet en quarantaine</translation>
    </message>
    <message>
        <source>Failed to add object to backup</source>
        <translation>Impossible de placer l&apos;objet en sauvegarde</translation>
    </message>
    <message>
        <source>Object curable</source>
        <translation>Objet désinfectable</translation>
    </message>
    <message>
        <source>False detect</source>
        <translation>Faux positif</translation>
    </message>
    <message>
        <source>Object protected by password</source>
        <translation>Objet protégé par mot de passe</translation>
    </message>
    <message>
        <source>Object corrupted</source>
        <translation>Objet endommagé</translation>
    </message>
    <message>
        <source>Events moved</source>
        <translation>Événements déplacés</translation>
    </message>
    <message>
        <source>Events erased</source>
        <translation>Événements effacés</translation>
    </message>
    <message>
        <source>Unknown event</source>
        <translation>Événement inconnu</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>Anti-Virus is not available. Please contact your system administrator.</source>
        <translation>L&apos;antivirus n&apos;est pas disponible. Veuillez contacter votre administrateur système.</translation>
    </message>
</context>
</TS>
