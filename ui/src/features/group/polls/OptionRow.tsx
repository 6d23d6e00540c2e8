/** One game of a poll: the tick box, its art, votes, owners, and the user's own status. */
import { ArtTile } from '../../../components/ArtTile';
import { DownloadEstimateChip } from '../../../components/DownloadEstimateChip';
import { priceState, priceText } from '../../../formats/values';
import { pollText, pollTextFor } from '../../../texts/group';
import { usePriceQuery } from '../../../data/library/queries';
import type { GroupMember, Poll, PollOption } from '../../../data/group/types';
import type { LocalGames } from './ownership';
import { personName } from './pollModel';

export function OptionRow({
  option,
  poll,
  members,
  local,
  tickable,
  onTick,
}: {
  option: PollOption;
  poll: Poll;
  members: readonly GroupMember[];
  local: LocalGames;
  tickable: boolean;
  onTick: () => void;
}) {
  const voters = option.voters.map((id) => personName(id, poll, members));
  const votes =
    voters.length > 0
      ? `${pollTextFor.votes(voters.length)}${pollText.join}${voters.join(', ')}`
      : pollTextFor.votes(0);
  const installedBy = option.installedBy.length > 0 ? `${pollText.installedByPrefix}${option.installedBy.length}` : '';
  return (
    <li className={poll.leader === option.appId ? 'poll-option leader' : 'poll-option'}>
      <input
        type="checkbox"
        aria-label={pollTextFor.tick(option.name)}
        checked={poll.myBallot.includes(option.appId)}
        disabled={!tickable}
        onChange={onTick}
      />
      <ArtTile appId={option.appId} name={option.name} art={null} size="md" />
      <span className="option-text">
        <span className="row-name">{option.name}</span>
        <span className="muted">{votes}</span>
        <span className="muted">
          {pollTextFor.ownedBy(option.owners.length, poll.participants.length)}
          {installedBy}
        </span>
      </span>
      <OwnStatus appId={option.appId} local={local} />
    </li>
  );
}

function OwnStatus({ appId, local }: { appId: number; local: LocalGames }) {
  const installed = local.installed.has(appId);
  const owned = local.owned.has(appId);
  const price = usePriceQuery(appId, !installed && !owned);
  if (installed) {
    return (
      <span className="pill green">{local.pending.has(appId) ? pollText.installedPending : pollText.installed}</span>
    );
  }
  const label = owned ? pollText.owned : priceText(priceState(price.data)) || pollText.notOwned;
  return (
    <span className="own-status">
      <span className="pill">{label}</span>
      <DownloadEstimateChip appId={appId} compact />
    </span>
  );
}
