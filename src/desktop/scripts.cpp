#include "desktop/scripts.h"

namespace rz::desktop {

const std::string_view AUTHENTICODE_SCRIPT = R"PS(
$ErrorActionPreference = 'Stop'
$signature = Get-AuthenticodeSignature -LiteralPath $env:RAZOZUZ_INSTALLER
$status = [string]$signature.Status
if ($status -eq 'NotSigned') { exit 10 }
if ($status -eq 'HashMismatch') { exit 11 }
if ($status -ne 'Valid') { exit 12 }
if ($env:RAZOZUZ_PRODUCT -eq 'codex-app') { exit 0 }
$publisher = $signature.SignerCertificate.GetNameInfo([System.Security.Cryptography.X509Certificates.X509NameType]::SimpleName, $false)
if ($env:RAZOZUZ_PRODUCT -eq 'node') {
  $trusted = @('OpenJS Foundation')
} elseif ($env:RAZOZUZ_PRODUCT -eq 'workbuddy') {
  $trusted = @($env:RAZOZUZ_WORKBUDDY_PUBLISHERS -split '\|')
} else {
  exit 13
}
if ($trusted -notcontains $publisher) { exit 13 }
exit 0
)PS";

const std::string_view DESKTOP_LIFECYCLE_SCRIPT = R"PS(
$ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8
$action = $env:RAZOZUZ_ACTION
$processAction = $action -in @('running', 'quit', 'force')

function Stop-DesktopInstance($process, $image, $session) {
  $handle = $process.Handle
  if ($null -eq $handle) { throw 'Unable to hold process handle' }
  $process.Refresh()
  if ($process.HasExited) { return }
  $module = $process.MainModule.FileName
  if ($process.SessionId -ne $session -or [string]::IsNullOrEmpty($module) -or
      -not [string]::Equals([System.IO.Path]::GetFullPath($module), $image, [System.StringComparison]::OrdinalIgnoreCase)) {
    throw 'Process identity changed'
  }
  $record = Get-CimInstance -ClassName Win32_Process -Filter ("ProcessId = " + $process.Id)
  if ($null -eq $record -or $record.SessionId -ne $session) { throw 'Unable to confirm process session' }
  $owner = Invoke-CimMethod -InputObject $record -MethodName GetOwnerSid
  if ($owner.ReturnValue -ne 0 -or [string]::IsNullOrEmpty($owner.Sid)) { throw 'Unable to confirm process owner' }
  $me = [System.Security.Principal.WindowsIdentity]::GetCurrent().User.Value
  if ($owner.Sid -ne $me) { return }
  if (-not $process.HasExited) { $process.Kill() }
}

function Invoke-DesktopProcessAction($executable) {
  $executable = [System.IO.Path]::GetFullPath($executable)
  $baseName = [System.IO.Path]::GetFileNameWithoutExtension($executable)
  $names = @($baseName)
  $workbuddy = $env:RAZOZUZ_PRODUCT -ne 'codex-app'
  $launcher = $false
  $pattern = $null
  $productNames = @{}
  if ($workbuddy) {
    $root = [System.IO.Path]::GetDirectoryName($executable)
    $launcher = ($baseName -eq 'WorkBuddy') -and (Test-Path -LiteralPath (Join-Path $root 'versions') -PathType Container)
    $pattern = '^' + [regex]::Escape($root) + '\\(?:versions\\[0-9]+(?:\.[0-9]+){2,3}\\)?WorkBuddy-app\.exe\z'
    if ($launcher) { $names = @('WorkBuddy-app') } else { $names = @('WorkBuddy', 'WorkBuddy-app') }
  }
  $session = (Get-Process -Id $PID).SessionId
  for ($attempt = 0; $attempt -le 20; $attempt++) {
    $lookupErrors = $null
    $found = @(Get-Process -Name $names -ErrorAction SilentlyContinue -ErrorVariable lookupErrors)
    foreach ($lookupError in @($lookupErrors)) {
      if ($lookupError.CategoryInfo.Category -ne 'ObjectNotFound') { throw $lookupError }
    }
    $matched = $false
    foreach ($process in $found) {
      try {
        if ($process.SessionId -ne $session -or $process.HasExited) { continue }
        $module = $process.MainModule.FileName
        if ([string]::IsNullOrEmpty($module)) { throw 'Unable to inspect process' }
        $image = [System.IO.Path]::GetFullPath($module)
        $exact = [string]::Equals($image, $executable, [System.StringComparison]::OrdinalIgnoreCase)
        if ($workbuddy) {
          if (-not (($exact -and -not $launcher) -or ($image -match $pattern))) { continue }
          if (-not $productNames.ContainsKey($image)) {
            $productNames[$image] = (Get-Item -LiteralPath $image).VersionInfo.ProductName
          }
          if ($productNames[$image] -ne 'WorkBuddy') { continue }
        } elseif (-not $exact) {
          continue
        }
        if ($action -eq 'running') { Write-Output $true; return }
        if ($action -eq 'force') { Stop-DesktopInstance $process $image $session; continue }
        $matched = $true
        if ($process.MainWindowHandle -eq [IntPtr]::Zero) { continue }
        if ($process.CloseMainWindow()) { return }
        if (-not $process.HasExited) { exit 3 }
      } catch {
        $process.Refresh()
        if (-not $process.HasExited) { throw }
      }
    }
    if ($action -eq 'running') { Write-Output $false; return }
    if (-not $matched) { return }
    if ($attempt -eq 20) { exit 3 }
    Start-Sleep -Milliseconds 200
  }
}

if ($env:RAZOZUZ_PRODUCT -eq 'codex-app') {
  $families = @($env:RAZOZUZ_CODEX_FAMILIES -split ',')
  $package = Get-AppxPackage -Name 'OpenAI.Codex' | Where-Object { $families -contains $_.PackageFamilyName } |
    Sort-Object -Property { [version]$_.Version } -Descending | Select-Object -First 1
  if ($null -eq $package) { exit 0 }
  if ($processAction -or $action -eq 'launch') {
    $manifest = Get-AppxPackageManifest -Package $package.PackageFullName
    $application = @($manifest.Package.Applications.Application)[0]
    if ($processAction) {
      if ([string]::IsNullOrEmpty($package.InstallLocation) -or [string]::IsNullOrEmpty($application.Executable)) { exit 2 }
      if ($action -eq 'force' -and $application.Executable -notmatch '^(app[\\/])?(ChatGPT|Codex)\.exe$') { exit 2 }
      Invoke-DesktopProcessAction (Join-Path $package.InstallLocation $application.Executable)
      exit 0
    }
    if ([string]::IsNullOrEmpty($application.Id)) { exit 2 }
    Start-Process -FilePath ('shell:AppsFolder\' + $package.PackageFamilyName + '!' + $application.Id)
  }
  Write-Output ([string]$package.Version)
  exit 0
}

$roots = @((Join-Path $env:LOCALAPPDATA 'Programs'), $env:LOCALAPPDATA, $env:ProgramFiles, ${env:ProgramFiles(x86)})
$candidates = @()
foreach ($name in @('WorkBuddy.exe', 'WorkBuddy-app.exe')) {
  foreach ($root in $roots) {
    if (-not [string]::IsNullOrEmpty($root)) { $candidates += (Join-Path (Join-Path $root 'WorkBuddy') $name) }
  }
}
$existing = @($candidates | Where-Object { Test-Path -LiteralPath $_ -PathType Leaf })
if ($existing.Count -eq 0) {
  $keys = @('HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall\*',
            'HKLM:\Software\Microsoft\Windows\CurrentVersion\Uninstall\*',
            'HKLM:\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\*')
  foreach ($key in $keys) {
    foreach ($entry in @(Get-ItemProperty -Path $key -ErrorAction SilentlyContinue)) {
      if ([string]$entry.DisplayName -notmatch '^WorkBuddy($| \()') { continue }
      if (-not [string]::IsNullOrEmpty($entry.InstallLocation)) {
        $candidates += (Join-Path $entry.InstallLocation 'WorkBuddy.exe')
        $candidates += (Join-Path $entry.InstallLocation 'WorkBuddy-app.exe')
      }
      if (-not [string]::IsNullOrEmpty($entry.DisplayIcon)) {
        $icon = ([string]$entry.DisplayIcon -replace ',\s*-?\d+$', '').Trim('"')
        if ($icon -match '\\WorkBuddy(-app)?\.exe$') {
          $candidates += ($icon -replace '\\versions\\[0-9]+(\.[0-9]+){2,3}\\WorkBuddy-app\.exe$', '\WorkBuddy.exe')
          $candidates += $icon
        }
      }
    }
  }
}
$executable = $candidates | Where-Object { $_ -match '^[A-Za-z]:\\' -and (Test-Path -LiteralPath $_ -PathType Leaf) } |
  Select-Object -First 1
if ($null -eq $executable) { exit 0 }
if ($processAction) { Invoke-DesktopProcessAction $executable; exit 0 }
if ($action -eq 'launch') { Start-Process -FilePath $executable }
$version = (Get-Item -LiteralPath $executable).VersionInfo.ProductVersion
if ([string]::IsNullOrEmpty($version)) { Write-Output 'installed' } else { Write-Output $version }
exit 0
)PS";

const std::string_view OPEN_INSTALLER_SCRIPT = R"PS(
$ErrorActionPreference = 'Stop'
Start-Process -FilePath $env:RAZOZUZ_INSTALLER
)PS";

}  // namespace rz::desktop
