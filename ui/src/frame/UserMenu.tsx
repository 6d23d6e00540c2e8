import { useEffect, useRef, useState } from 'react';
import { SettingsIcon, SignOutIcon } from '../components/icons';
import type { UserRecord } from '../data/types';
import { useSignOutSteam } from '../features/settings/accountQueries';
import { text, textFor } from '../ui/strings';

export function UserMenu({ user, onOpenSettings }: { user: UserRecord; onOpenSettings: () => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const signOut = useSignOutSteam();

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const items = [
    {
      label: text.menuSettings,
      icon: <SettingsIcon />,
      act: () => {
        setOpen(false);
        onOpenSettings();
      },
    },
    {
      label: text.menuSignOut,
      icon: <SignOutIcon />,
      act: () => {
        setOpen(false);
        signOut.mutate(false);
      },
    },
  ];

  return (
    <div className="user-menu" ref={box}>
      <button
        type="button"
        className="user-button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {user.avatar_url ? (
          <img className="avatar" src={user.avatar_url} alt={textFor.avatarAlt(user.persona_name)} />
        ) : null}
        <span>{user.persona_name}</span>
      </button>
      {open && (
        <div className="menu" role="menu">
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              onClick={item.act}
              onKeyDown={(event) => {
                if (event.key === 'Enter' || event.key === ' ') {
                  event.preventDefault();
                  item.act();
                }
              }}
            >
              {item.icon}
              {item.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
