/** The left panel: the shared-games filters, the member list, game night and the friend picker. */
import { Segmented } from '../../components/Segmented';
import { groupText, groupTextFor } from '../../texts/group';
import { FriendPicker } from './FriendPicker';
import { useMembersQuery } from '../../data/group/queries';
import { MemberList } from './MemberList';
import { GameNightSection } from './polls/GameNightSection';
import type { MultiplayerFilter, OwnershipFilter } from './sharedGames';

const OWNERSHIP_OPTIONS = [
  { value: 'all' as const, label: groupText.ownersAll },
  { value: 'some' as const, label: groupText.ownersSome },
];
const MULTIPLAYER_OPTIONS = [
  { value: 'all' as const, label: groupText.allGames },
  { value: 'multiplayer' as const, label: groupText.multiplayer },
];

export function GroupPanel({
  ownership,
  onOwnership,
  multiplayer,
  onMultiplayer,
  countText,
}: {
  ownership: OwnershipFilter;
  onOwnership: (value: OwnershipFilter) => void;
  multiplayer: MultiplayerFilter;
  onMultiplayer: (value: MultiplayerFilter) => void;
  countText: string | null;
}) {
  const members = useMembersQuery().data ?? [];
  return (
    <>
      <section className="group-section">
        <h2>{groupText.sharedGames}</h2>
        <Segmented caption={groupText.owners} value={ownership} options={OWNERSHIP_OPTIONS} onChange={onOwnership} />
        <Segmented
          caption={groupText.multiplayerFilter}
          value={multiplayer}
          options={MULTIPLAYER_OPTIONS}
          onChange={onMultiplayer}
        />
        {/* The count's line is there before the report, so the members and the picker below do not jump
            when it lands. */}
        <p className="muted shared-count">{countText ?? '\u00a0'}</p>
      </section>
      <section className="group-section">
        <h2>{groupTextFor.yourGroup(members.length + 1)}</h2>
        <MemberList members={members} />
      </section>
      <GameNightSection members={members} />
      <section className="group-section">
        <h2>{groupText.addFriends}</h2>
        <FriendPicker />
      </section>
    </>
  );
}
