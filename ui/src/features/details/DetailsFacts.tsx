/** The details dialog's state chips, fact tiles, last-played machines and owners. */
import { LiveDot } from '../../components/ArtTile';
import { DownloadIcon } from '../../components/icons';
import { dayText, playtimeText, priceText, shortSizeText } from '../../formats/values';
import { detailsText } from '../../texts/details';
import { libraryText } from '../../texts/library';
import { text } from '../../texts/page';
import type { DetailsRecord } from './detailsRecord';

export function launcherName(record: Pick<DetailsRecord, 'battlenet'>): string {
  return record.battlenet ? libraryText.battlenet : libraryText.steam;
}

export function DetailsChips({ record }: { record: DetailsRecord }) {
  const noOwners = (record.owners ?? []).length === 0;
  return (
    <div className="details-chips">
      {record.isRunning === true && (
        <span className="state-chip">
          <LiveDot />
          {libraryText.playingNow}
        </span>
      )}
      <span className="state-chip">
        <span className={record.isInstalled ? 'dot green' : 'dot grey'} aria-hidden="true" />
        {record.isInstalled ? libraryText.installed : libraryText.notInstalled}
      </span>
      {record.hasPendingUpdate && (
        <span className="state-chip amber" title={launcherName(record) + libraryText.updateTipSuffix}>
          <DownloadIcon />
          {libraryText.updatePending}
        </span>
      )}
      {record.multiplayerStatus === 'multiplayer' && (
        <span className="state-chip" title={libraryText.multiTip}>
          {libraryText.multi}
        </span>
      )}
      {record.multiplayerStatus === 'unknown' && (
        <span className="state-chip" title={libraryText.unknownTip}>
          {libraryText.unknownMark}
        </span>
      )}
      {noOwners && !record.isOwned && <span className="state-chip">{detailsText.notOwned}</span>}
    </div>
  );
}

function playtimeOrNever(minutes: number): string {
  return minutes === 0 ? text.neverPlayed : playtimeText(minutes);
}

export function DetailsFacts({ record }: { record: DetailsRecord }) {
  const size = shortSizeText(record.sizeBytes);
  const price = record.priceStatus ? priceText(record.priceStatus) : '';
  const tiles: Array<[string, string]> = [];
  if (size !== '' || record.showSizeWhenNull === true) tiles.push([detailsText.installSize, size || detailsText.none]);
  if (price !== '') tiles.push([detailsText.steamPrice, price]);
  if (record.totalPlaytimeMinutes !== undefined) {
    tiles.push([detailsText.totalPlaytime, playtimeOrNever(record.totalPlaytimeMinutes)]);
  }
  if (tiles.length === 0) return null;
  return (
    <dl className="details-facts">
      {tiles.map(([caption, value]) => (
        <div key={caption} className="fact">
          <dt>{caption}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export function LastPlayedOnList({ record }: { record: DetailsRecord }) {
  const list = record.lastPlayedOn ?? [];
  if (list.length === 0) return null;
  return (
    <section className="details-section" aria-label={detailsText.lastPlayedOn}>
      <h3>{detailsText.lastPlayedOn}</h3>
      <ul>
        {list.map((line) => (
          <li key={line.clientId} className="details-line">
            <span>
              {line.machineName}
              {line.isThisMachine && detailsText.thisMachineSuffix}
            </span>
            <span className="muted">{dayText(line.lastPlayed)}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function OwnersList({ record }: { record: DetailsRecord }) {
  const owners = record.owners ?? [];
  if (owners.length === 0) return null;
  return (
    <section className="details-section" aria-label={detailsText.owners}>
      <h3>{detailsText.owners}</h3>
      <ul>
        {owners.map((owner) => (
          <li key={owner.steamId} className="details-line">
            <span className="owner">
              {owner.avatarUrl ? <img className="avatar small" src={owner.avatarUrl} alt="" /> : null}
              <span title={owner.personaName}>{owner.personaName}</span>
            </span>
            <span className="muted">{playtimeOrNever(owner.playtimeMinutes)}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
