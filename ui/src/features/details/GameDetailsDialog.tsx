/**
 * The game details: one modal dialog for a game of the Library, the Group tab or the Friends strip. The
 * caller builds the record; the dialog fetches only the Steam-direct status for its update button.
 */
import { useEffect, useRef, useState } from 'react';
import { CloseIcon } from '../../components/icons';
import { GameCase } from '../../components/GameCase';
import { Modal } from '../../components/Modal';
import { coverCandidates, headerArt, heroArt } from '../../data/library/games';
import { detailsText } from '../../texts/details';
import { textFor } from '../../texts/page';
import { useHasAccountFeature } from '../../data/account/queries';
import { useSettingsQuery } from '../../data/settings/queries';
import { loungeActions } from '../../data/state/lounge';
import { DetailsActions } from './DetailsActions';
import { DetailsChips, DetailsFacts, LastPlayedOnList, launcherName, OwnersList } from './DetailsFacts';
import type { DetailsRecord } from './detailsRecord';
import { LightingSlot } from './LightingSlot';
import type { UpdateMark } from './updateMark';
import { openSteamStorePage } from '../../data/updates/steam';

export interface GameDetailsProps {
  open: boolean;
  record: DetailsRecord | null;
  onClose: () => void;
  startWithLightingEditor?: boolean;
  /** The calling view's started-update mark. */
  updateMark: UpdateMark;
}

export function displayName(record: Pick<DetailsRecord, 'appId' | 'name'>): string {
  return record.name === '' ? textFor.appFallbackName(record.appId) : record.name;
}

/** The blurred background: the hero art, then the header art when it differs, then nothing. */
function HeroBackdrop({ record }: { record: DetailsRecord }) {
  const hero = heroArt(record.appId, record.art);
  const header = headerArt(record.appId, record.art);
  const candidates = [hero, header].filter((url, i, all) => url !== '' && all.indexOf(url) === i);
  const [failed, setFailed] = useState(0);
  const url = candidates[failed];
  return (
    <div className="details-hero" aria-hidden="true">
      {url !== undefined && <img key={url} src={url} alt="" decoding="async" onError={() => setFailed((n) => n + 1)} />}
    </div>
  );
}

export function GameDetailsDialog(props: GameDetailsProps) {
  if (!props.open || props.record === null) return null;
  // A new game starts the art fall-backs and the error afresh.
  return <OpenDetails key={props.record.appId} {...props} record={props.record} />;
}

function OpenDetails({
  record,
  onClose,
  startWithLightingEditor = false,
  updateMark,
}: GameDetailsProps & { record: DetailsRecord }) {
  const closeButton = useRef<HTMLButtonElement>(null);
  const [error, setError] = useState<string | null>(null);
  const hasLighting = useHasAccountFeature('lighting');
  const lightingOn = useSettingsQuery().data?.lighting_enabled === true;
  const name = displayName(record);
  const titleId = `details-title-${record.appId}`;

  useEffect(() => {
    loungeActions.setDesktopDetailsAppId(record.appId);
    return () => loungeActions.setDesktopDetailsAppId(null);
  }, [record.appId]);

  return (
    <Modal
      labelledBy={titleId}
      onClose={onClose}
      initialFocus={closeButton}
      className="dialog details-dialog"
      backdropClassName="backdrop details-backdrop"
    >
      <HeroBackdrop record={record} />
      <button
        ref={closeButton}
        type="button"
        className="icon-button close"
        aria-label={detailsText.close}
        onClick={onClose}
      >
        <CloseIcon />
      </button>
      <div className="details-layout">
        <div className="details-case">
          <GameCase
            name={name}
            candidates={coverCandidates(record.appId, record.art)}
            size="large"
            band={
              <span className={`case-band ${record.battlenet ? 'bnet' : 'steam'}`}>
                <span className="band-launcher">{launcherName(record)}</span>
              </span>
            }
          />
        </div>
        <div className="details-column">
          {record.battlenet ? (
            <h2 id={titleId}>{name}</h2>
          ) : (
            <h2 id={titleId}>
              <button
                type="button"
                className="title-button"
                title={detailsText.openStorePage}
                onClick={() => void openSteamStorePage(record.appId).catch(() => {})}
              >
                {name}
              </button>
            </h2>
          )}
          <DetailsChips record={record} />
          <DetailsFacts record={record} />
          <LastPlayedOnList record={record} />
          <OwnersList record={record} />
          {record.isOwned && <DetailsActions record={record} error={error} onError={setError} mark={updateMark} />}
          {record.isOwned && !record.battlenet && hasLighting && lightingOn && (
            <LightingSlot appId={record.appId} startWithEditor={startWithLightingEditor} />
          )}
        </div>
      </div>
    </Modal>
  );
}
