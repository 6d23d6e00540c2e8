/** The host row and one row per member, with what they play, Join and remove. */
import { LiveDot } from '../../components/ArtTile';
import { CloseIcon } from '../../components/icons';
import { groupText, groupTextFor } from '../../texts/group';
import { useCurrentUserQuery } from '../../data/account/queries';
import { Avatar } from './Avatar';
import { useGroupPlayingQuery, useRemoveFriend, useSharedGamesQuery } from '../../data/group/queries';
import { useJoin } from './useJoin';
import type { GroupMember } from '../../data/group/types';

export function MemberList({ members }: { members: readonly GroupMember[] }) {
  const user = useCurrentUserQuery().data;
  const playing = useGroupPlayingQuery(members.length > 0).data ?? [];
  const privateIds = new Set(useSharedGamesQuery().data?.private_member_ids ?? []);
  const remove = useRemoveFriend();
  const { failure, join } = useJoin();
  return (
    <ul className="member-list">
      {user && (
        <li className="member-row">
          <Avatar url={user.avatar_url} />
          <span className="member-text">
            <span className="member-name">{user.persona_name}</span>
            <span className="muted">{groupText.host}</span>
          </span>
        </li>
      )}
      {members.map((member) => {
        const game = playing.find((p) => p.steam_id === member.steam_id);
        return (
          <li key={member.steam_id} className="member-row">
            <Avatar url={member.avatar_url} />
            <span className="member-text">
              <span className="member-name">{member.persona_name}</span>
              {game && (
                <span className="member-playing">
                  <LiveDot />
                  {groupText.playingPrefix}
                  {game.game_name}
                </span>
              )}
              {privateIds.has(member.steam_id) && <span className="muted">{groupText.privateProfile}</span>}
              {failure?.steamId === member.steam_id && (
                <span className="error-line" role="alert">
                  {failure.message}
                </span>
              )}
            </span>
            {game && (
              <button
                type="button"
                className="btn-secondary small"
                aria-label={groupTextFor.joinLabel(member.persona_name, game.game_name)}
                title={groupText.joinTip}
                onClick={() => join(member.steam_id)}
              >
                {groupText.join}
              </button>
            )}
            <button
              type="button"
              className="icon-button"
              aria-label={groupTextFor.removeLabel(member.persona_name)}
              title={groupText.removeTip}
              disabled={remove.isPending}
              onClick={() => remove.mutate(member.steam_id)}
            >
              <CloseIcon />
            </button>
          </li>
        );
      })}
      {members.length === 0 && <li className="muted">{groupText.noMembers}</li>}
    </ul>
  );
}
