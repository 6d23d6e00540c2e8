/**
 * The Steam actions of a game, opened at the pointer. The Library adds "Lighting…" and "Uninstall…"
 * where they apply; the Group tab's shared games use the four-item form.
 */
import { PopupMenu, type MenuItem } from './Menu';
import { libraryText } from '../texts/library';
import { storeUrl } from '../data/library/games';
import { openSteamGame, openSteamStorePage } from '../data/updates/steam';

export interface ContextMenuTarget {
  appId: number;
  x: number;
  y: number;
  installed: boolean;
}

function copy(textValue: string) {
  // Clipboard failures are not shown.
  void navigator.clipboard?.writeText(textValue).catch(() => {});
}

export function gameMenuItems(
  appId: number,
  extras: { onLighting?: (() => void) | undefined; canUninstall?: boolean } = {},
): MenuItem[] {
  const items: MenuItem[] = [
    {
      key: 'store',
      label: libraryText.openStorePage,
      onSelect: () => void openSteamStorePage(appId).catch(() => {}),
    },
    {
      key: 'news',
      label: libraryText.patchNotes,
      onSelect: () => void openSteamGame(appId, 'news').catch(() => {}),
    },
    { key: 'copy-id', label: libraryText.copySteamId, onSelect: () => copy(String(appId)) },
    { key: 'copy-url', label: libraryText.copyStoreUrl, onSelect: () => copy(storeUrl(appId)) },
  ];
  if (extras.onLighting) items.push({ key: 'lighting', label: libraryText.lighting, onSelect: extras.onLighting });
  if (extras.canUninstall === true) {
    items.push({
      key: 'uninstall',
      label: libraryText.uninstall,
      onSelect: () => void openSteamGame(appId, 'uninstall').catch(() => {}),
    });
  }
  return items;
}

export function GameContextMenu({
  target,
  onClose,
  onLighting,
  canUninstall = false,
}: {
  target: ContextMenuTarget;
  onClose: () => void;
  onLighting?: (() => void) | undefined;
  canUninstall?: boolean;
}) {
  return (
    <PopupMenu
      key={`${target.appId}:${target.x}:${target.y}`}
      label={libraryText.gameActions}
      items={gameMenuItems(target.appId, { onLighting, canUninstall })}
      place={{ at: { x: target.x, y: target.y } }}
      onClose={onClose}
    />
  );
}
