/** The details dialog's launcher actions: play or install, the update buttons, "More" and the error line. */
import { useRef, useState } from 'react';
import { LiveDot } from '../../components/ArtTile';
import { DownloadIcon, MoreIcon, PlayIcon } from '../../components/icons';
import { PopupMenu, type MenuItem } from '../../components/Menu';
import { detailsText } from '../../texts/details';
import { libraryText } from '../../texts/library';
import { useDirectStatusQuery, useSteamUpdateStart } from '../../data/updates/queries';
import type { DetailsRecord } from './detailsRecord';
import { launcherErrorText, runLauncherAction, type LauncherAction } from './launcher';
import type { UpdateMark } from './updateMark';
import { openSteamGame } from '../../data/updates/steam';

function SteamUpdateButton({ appId, mark }: { appId: number; mark: UpdateMark }) {
  const status = useDirectStatusQuery(false);
  const start = useSteamUpdateStart();
  const connected = status.data?.connected === true;
  const started = mark.appId === appId;
  const label = started ? detailsText.updateStarted : connected ? detailsText.update : detailsText.updateInSteam;
  const onClick = () => {
    if (!connected) {
      void openSteamGame(appId, 'downloads').catch(() => {});
      return;
    }
    start.mutate(appId, { onSuccess: () => mark.set(appId) });
  };
  return (
    <button type="button" className="btn-secondary" disabled={started || start.isPending} onClick={onClick}>
      <DownloadIcon />
      {label}
    </button>
  );
}

function moreItems(record: DetailsRecord, act: (action: LauncherAction) => void): MenuItem[] {
  const items: MenuItem[] = [
    {
      key: 'details',
      label: record.battlenet ? detailsText.openInBattlenet : detailsText.openInSteam,
      onSelect: () => act('details'),
    },
  ];
  if (!record.battlenet) {
    items.push({ key: 'news', label: libraryText.patchNotes, onSelect: () => act('news') });
    if (record.isInstalled && record.isRunning !== true) {
      items.push({ key: 'uninstall', label: libraryText.uninstall, onSelect: () => act('uninstall') });
    }
  }
  return items;
}

export function DetailsActions({
  record,
  error,
  onError,
  mark,
}: {
  record: DetailsRecord;
  error: string | null;
  onError: (text: string | null) => void;
  mark: UpdateMark;
}) {
  const [moreOpen, setMoreOpen] = useState(false);
  const moreButton = useRef<HTMLButtonElement>(null);
  const isBattlenet = record.battlenet !== undefined;

  const act = (action: LauncherAction) => {
    onError(null);
    runLauncherAction(record, action).catch((code: unknown) => onError(launcherErrorText(isBattlenet, code)));
  };

  return (
    <div className="details-actions-block">
      <div className="details-actions">
        {record.isRunning === true ? (
          <button type="button" className="btn-primary" disabled>
            <LiveDot />
            {libraryText.playing}
          </button>
        ) : record.isInstalled ? (
          <button type="button" className="btn-primary" onClick={() => act('play')}>
            <PlayIcon />
            {detailsText.play}
          </button>
        ) : (
          <button type="button" className="btn-primary" title={detailsText.installTip} onClick={() => act('install')}>
            <DownloadIcon />
            {detailsText.install}
          </button>
        )}
        {!isBattlenet && record.hasPendingUpdate && <SteamUpdateButton appId={record.appId} mark={mark} />}
        {isBattlenet && record.hasPendingUpdate && (
          <button type="button" className="btn-secondary" onClick={() => act('details')}>
            <DownloadIcon />
            {detailsText.updateInBattlenet}
          </button>
        )}
        <button
          ref={moreButton}
          type="button"
          className="btn-secondary"
          aria-haspopup="menu"
          aria-expanded={moreOpen}
          onClick={() => setMoreOpen((o) => !o)}
        >
          <MoreIcon />
          {detailsText.more}
        </button>
      </div>
      {moreOpen && moreButton.current && (
        <PopupMenu
          label={detailsText.more}
          items={moreItems(record, act)}
          place={{ below: moreButton.current, gap: 6 }}
          onClose={() => setMoreOpen(false)}
          keepOpenInside={[moreButton]}
          closeOnViewportChange
          returnFocus={moreButton.current}
        />
      )}
      {error !== null && (
        <p className="error-line" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
